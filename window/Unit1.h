// The main window TForm1: its components, the current scene, and the handlers and keys the definition binds by name.
#pragma once

#include "platform/toolkit/Forms.h"

#include <memory>

class TZarno;
struct TGameState;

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

    // The game's state beyond its scene: its moves, what its words remember,
    // its hints (window/GameState.h, reached by GameState()).
    const std::unique_ptr<TGameState> State;

    // Each handler runs the command bound to its name in the table of commands (window/Commands.cpp).
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Button6Click(TObject* Sender);
    void Button7Click(TObject* Sender);
    void Button8Click(TObject* Sender);
    void Button9Click(TObject* Sender);
    void Button10Click(TObject* Sender);
    void Button11Click(TObject* Sender);
    // A key runs the command the table binds it to; the keys of the commands at
    // a bank do what a click does at the bank where the boat is docked.
    void FormKeyDown(TObject* Sender, int Key, TShiftState Shift, bool Repeat);

    TNotifyEvent MethodAddress(std::string_view name) override;
    TKeyEvent KeyMethodAddress(std::string_view name) override;
    // A zone acts while its click would change the game now.
    bool ControlActs(const TControl& control) const override;
};

extern TForm1* Form1;
// The scene of the game being played; nullptr until the first game starts.
extern TZarno* CurrentScene;
