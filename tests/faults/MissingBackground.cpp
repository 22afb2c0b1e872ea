// The background missing: no game can be set up, every new game reports it, and no click crashes.
#include "TestSupport.h"

#include "window/Unit1.h"

TEST_F(ProgramTest, AMissingBackgroundLeavesNoGameAndClicksDoNothing)
{
    EXPECT_EQ(ExitCode(), 0);
    EXPECT_TRUE(Headless().Visible());
    ASSERT_EQ(Headless().MessageBoxes().size(), 1u);
    EXPECT_EQ(Headless().MessageBoxes()[0].Text, "Resource pozadie not found.");
    EXPECT_EQ(CurrentScene, nullptr);
    // The window shows the white drawing image with the restart picture.
    EXPECT_EQ(FirstDifference(Headless().Screen(), ClientFor(TPixels(640, 480, clWhite))), "");

    for (const char* zone : {"PravyKozaImg", "PravyChodImg", "LavyChodImg", "LavyVonImg", "Image2", "LavyKozaImg"}) {
        ClickZone(zone);
        Headless().Advance(100);
    }
    EXPECT_EQ(Headless().MessageBoxes().size(), 1u);
    ClickZone("ZnovuImage");
    ASSERT_EQ(Headless().MessageBoxes().size(), 2u);
    EXPECT_EQ(Headless().MessageBoxes()[1].Text, "Resource pozadie not found.");
}
