// The general bank draws nothing.
#include "model/Breh.h"

TBreh::TBreh(int X, int Y) : X(X), Y(Y) {}

void TBreh::Draw(TPlatno&) {}
