// The program's main: the game's one application object and its run.
//
// Where the host drives the loop (a browser, whose main returns once the
// first picture is shown and whose page then calls into the loop from its
// event and timeout callbacks), the application outlives main; elsewhere it
// ends with the loop.
#include "platform/app/Application.h"
#include "window/Program.h"

#include <memory>

int main()
{
    auto application = std::make_unique<TApplication>();
    const int code = RunProgram(*application);
    if (application->OutlivesRun()) {
        static TApplication* const kept = application.release();
        (void)kept;
    }
    return code;
}
