// The pieces of the puzzle: the wolf, the goat and the cabbage.
#pragma once

#include "platform/raster/Graphics.h"

#include <memory>

class TPlatno;

class TNaklad : public TObject {
public:
    TNaklad();
    ~TNaklad() override;

    // Draws the piece's sprite with its top-left corner at (X, Y). Nothing here.
    virtual void Draw(TPlatno& Surface, int X, int Y);

protected:
    // Loads the named picture, marks it transparent and draws it.
    void DrawPicture(TPlatno& Surface, int X, int Y, const char* Name);

    std::unique_ptr<TBitmap> Picture;
};

class TVlk : public TNaklad {
public:
    void Draw(TPlatno& Surface, int X, int Y) override;
};

class TKoza : public TNaklad {
public:
    void Draw(TPlatno& Surface, int X, int Y) override;
};

class TKapusta : public TNaklad {
public:
    void Draw(TPlatno& Surface, int X, int Y) override;
};
