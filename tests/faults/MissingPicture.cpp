// A picture missing from the program: every repaint that needs it reports it, and the game goes on.
#include "TestSupport.h"

#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
#include "scene/Zarno.h"
#include "window/Unit1.h"

TEST_F(ProgramTest, AMissingPictureIsReportedByNameEachTimeAndTheGameGoesOn)
{
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_TRUE(Headless().Visible());
    ASSERT_EQ(Headless().MessageBoxes().size(), 1u);
    EXPECT_EQ(Headless().MessageBoxes()[0].Title, "Zarno");
    EXPECT_EQ(Headless().MessageBoxes()[0].Text, "Resource vlk not found.");
    // The repaint stopped at the wolf: the background and the docked boat are there.
    const TTestLayout::TAt docked = TestLayout().Right.Boat;
    EXPECT_EQ(FirstDifference(Form1->Image1->Picture().Pixels(), ComposeCanvas({{"lodka.bmp", docked.X, docked.Y}})), "");
    ASSERT_NE(CurrentScene, nullptr);

    // A command still does its work, and its repaint reports the picture again.
    auto* boat = checked_cast<TZarnoLodka>(CurrentScene->GetLodka());
    ClickZone("PravyKozaImg");
    EXPECT_NE(boat->GetNaklad(), nullptr);
    EXPECT_EQ(Headless().MessageBoxes().size(), 2u);

    // A crossing's first tick fails in its repaint: reported once, and that
    // crossing stops for good and is released, the boat one step out.
    ClickZone("PravyChodImg");
    Headless().Advance(3000);
    EXPECT_EQ(Headless().MessageBoxes().size(), 3u);
    EXPECT_EQ(Headless().MessageBoxes()[2].Text, "Resource vlk not found.");
    EXPECT_FALSE(CurrentScene->IsCrossing());
    EXPECT_FALSE(Form1->Timer1->Enabled());
    EXPECT_EQ(CurrentScene->GetLodka()->GetX(), 353);
    EXPECT_EQ(checked_cast<TZarnoBreh>(CurrentScene->GetPravyBreh())->GetLodka(), nullptr);

    // The game goes on: each ferryman starts a fresh crossing from where the
    // boat stands, towards the other bank, whose tick fails in turn and
    // releases it; the goat stays aboard.
    struct Crossing {
        const char* Ferryman; // the ferryman's zone
        int BoatX;            // after the fresh crossing's one step from where the boat stood
    } crossings[] = {{"PravyChodImg", 345}, {"LavyChodImg", 353}, {"LavyChodImg", 360}};
    std::size_t boxes = Headless().MessageBoxes().size();
    for (const Crossing& c : crossings) {
        SCOPED_TRACE(testing::Message() << "ferryman " << c.Ferryman);
        ClickZone(c.Ferryman);
        EXPECT_TRUE(CurrentScene->IsCrossing());
        EXPECT_TRUE(Form1->Timer1->Enabled());
        Headless().Advance(3000);
        EXPECT_EQ(Headless().MessageBoxes().size(), ++boxes);
        EXPECT_FALSE(CurrentScene->IsCrossing());
        EXPECT_FALSE(Form1->Timer1->Enabled());
        EXPECT_EQ(CurrentScene->GetLodka()->GetX(), c.BoatX);
        EXPECT_NE(boat->GetNaklad(), nullptr);
    }

    // The restart still starts a new game.
    ClickZone("ZnovuImage");
    EXPECT_EQ(Headless().MessageBoxes().size(), boxes + 1);
    EXPECT_FALSE(CurrentScene->IsCrossing());
    EXPECT_EQ(checked_cast<TZarnoBreh>(CurrentScene->GetPravyBreh())->GetLodka(), CurrentScene->GetLodka());
}
