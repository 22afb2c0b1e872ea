// The page's main: the game's one application object, which outlives main.
//
// In a browser main returns once the first picture is shown; the page then
// calls into the loop from its event and timeout callbacks, so the
// application must not live on main's stack.
#include "platform/Forms.h"
#include "window/Program.h"

int main()
{
    static TApplication* application = new TApplication;
    return RunProgram(*application);
}
