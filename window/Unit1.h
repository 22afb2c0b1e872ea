// The main window TForm1: its components, the current scene and the handlers that play the game.
#pragma once

#include "platform/Forms.h"

class TZarno;

class TForm1 : public TForm {
public:
    // Builds the window from its definition, the resource TFORM1.
    explicit TForm1(TComponent* Owner);
    // Releases the current scene first: it draws on Image1 and runs on Timer1.
    ~TForm1() override;

    TImage* Image1 = nullptr;
    TImage* LavyVlkImg = nullptr;
    TImage* LavyKozaImg = nullptr;
    TImage* LavyKapImg = nullptr;
    TImage* PravyKozaImg = nullptr;
    TImage* PravyVlkImg = nullptr;
    TImage* PravyKapImg = nullptr;
    TImage* PravyChodImg = nullptr;
    TImage* LavyChodImg = nullptr;
    TImage* LavyVonImg = nullptr;
    TImage* Image2 = nullptr;
    TImage* ZnovuImage = nullptr;
    TTimer* Timer1 = nullptr;

    void Button1Click(TObject* Sender);  // new game
    void Button2Click(TObject* Sender);  // cross from the right bank to the left
    void Button3Click(TObject* Sender);  // cross from the left bank to the right
    void Button4Click(TObject* Sender);  // left bank: load the wolf
    void Button5Click(TObject* Sender);  // left bank: load the cabbage
    void Button6Click(TObject* Sender);  // left bank: load the goat
    void Button7Click(TObject* Sender);  // right bank: load the wolf
    void Button8Click(TObject* Sender);  // right bank: load the cabbage
    void Button9Click(TObject* Sender);  // right bank: load the goat
    void Button10Click(TObject* Sender); // left bank: unload
    void Button11Click(TObject* Sender); // right bank: unload
    // The keys: each does what a click does at the bank where the boat is docked; F1 shows the help;
    // Ctrl+Z and U take the last move back, Ctrl+Y, Ctrl+Shift+Z and R make it again.
    void FormKeyDown(TObject* Sender, int Key, TShiftState Shift, bool Repeat);

    TNotifyEvent MethodAddress(std::string_view name) override;
    TKeyEvent KeyMethodAddress(std::string_view name) override;
    // A zone acts while its click would change the game now.
    bool ControlActs(const TControl& control) const override;
};

// The help that F1 shows, in Windows-1250.
extern const char* const kHelpText;

extern TForm1* Form1;
// The scene of the game being played; nullptr until the first game starts.
extern TZarno* CurrentScene;
