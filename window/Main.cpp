// The executable's main: the game's one application object and its run.
#include "platform/Forms.h"
#include "window/Program.h"

int main()
{
    TApplication application;
    return RunProgram(application);
}
