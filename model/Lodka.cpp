// The boat's route and movement in 64-bit reals.
#include "model/Lodka.h"

#include "model/Breh.h"

#include <climits>
#include <cmath>

TLodka::TLodka(int X, int Y) : X(X), Y(Y) {}

void TLodka::SetRoute(TBreh* FromBreh, TBreh* ToBreh, int Steps)
{
    if (!FromBreh || !ToBreh)
        throw EInvalidOperation("A route needs both banks");
    if (Steps == 0)
        throw EZeroDivide("Floating point division by zero");
    if (Steps < 0)
        throw EInvalidOperation("A route needs at least one step, not " + std::to_string(Steps));
    this->FromBreh = FromBreh;
    this->ToBreh = ToBreh;
    DX = double(ToBreh->GetX() - FromBreh->GetX()) / Steps;
    DY = double(ToBreh->GetY() - FromBreh->GetY()) / Steps;
}

namespace {

int RoundHalfEven(double value)
{
    // lrint rounds half-way values to even under the default rounding mode.
    if (!(value >= double(INT_MIN) && value <= double(INT_MAX)))
        throw EInvalidOperation("Invalid floating point operation");
    return int(std::lrint(value));
}

} // namespace

int TLodka::GetX() const
{
    return RoundHalfEven(X);
}

int TLodka::GetY() const
{
    return RoundHalfEven(Y);
}

void TLodka::SetPosition(int X, int Y)
{
    this->X = X;
    this->Y = Y;
}

void TLodka::Step()
{
    if (!ToBreh)
        throw EInvalidOperation("The boat has no route");
    X = X + DX;
    Y = Y + DY;
    // Arrival: the boat is closer to its bank than one step more would take it.
    if (DX > 0 && std::fabs(double(ToBreh->GetX()) - X) < DX) {
        DX = 0;
        DY = 0;
    }
}

void TLodka::Draw(TPlatno&) {}
