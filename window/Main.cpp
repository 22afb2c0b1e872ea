// The program's entry: initialise the application, create the main window, run the loop.
#include "platform/Forms.h"
#include "window/Unit1.h"

int main()
{
    TApplication application;
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const std::exception& error) {
        // Only a window that cannot be built ends up here; it is reported like any error.
        Application->ShowException(error);
        return 1;
    }
    return 0;
}
