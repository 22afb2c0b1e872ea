// A river bank in general: a fixed point on the canvas.
#pragma once

#include "platform/System.h"

class TPlatno;

class TBreh : public TObject {
public:
    TBreh(int X, int Y);

    int GetX() const { return X; }
    int GetY() const { return Y; }

    virtual void Draw(TPlatno& Surface);

private:
    int X = 0;
    int Y = 0;
};
