// The boat in general: a position in reals, a route between two banks in equal steps.
#pragma once

#include "platform/System.h"

class TBreh;
class TPlatno;

class TLodka : public TObject {
public:
    TLodka(int X, int Y);

    // Sets the step vector from one bank to the other in `Steps` equal steps;
    // does not move the boat. Both banks must be given and Steps be at least 1.
    void SetRoute(TBreh* FromBreh, TBreh* ToBreh, int Steps);
    TBreh* GetFromBreh() const { return FromBreh; }
    TBreh* GetToBreh() const { return ToBreh; }

    // The position rounded to the nearest integer, half-way to even.
    int GetX() const;
    int GetY() const;
    double GetRealX() const { return X; }
    double GetRealY() const { return Y; }
    double GetDX() const { return DX; }
    double GetDY() const { return DY; }

    void SetPosition(int X, int Y);
    // One step along the route; stops for good once the boat arrives.
    void Step();

    virtual void Draw(TPlatno& Surface);

private:
    TBreh* FromBreh = nullptr;
    TBreh* ToBreh = nullptr;
    double X = 0;
    double Y = 0;
    double DX = 0;
    double DY = 0;
};
