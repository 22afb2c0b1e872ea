// The program's entry: initialise the application, create the main window, run the loop.
#include "window/Program.h"

#include "platform/app/Application.h"
#include "window/Unit1.h"

int RunProgram(TApplication& application)
{
    try {
        application.Initialize();
        application.CreateForm(Form1);
        application.Run();
    } catch (const std::exception& error) {
        // Only a window that cannot be built ends up here; it is reported like any error.
        application.ShowException(error);
        return 1;
    }
    return 0;
}
