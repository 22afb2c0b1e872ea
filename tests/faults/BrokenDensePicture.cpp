// A picture painted for a factor of 2 that cannot be used: it is drawn as if
// it were missing (the picture for 1, each pixel repeated), what is wrong with
// it is reported once, and the game goes on at that factor.
#include "TestSupport.h"

#include "model/ZarnoLodka.h"
#include "scene/Zarno.h"
#include "window/Unit1.h"

#include <string>

namespace {

// The broken picture's file (BROKEN_FILE, as "kapusta.bmp"), its resource
// (BROKEN_RESOURCE, "KAPUSTA@2X") and what the report says is wrong with it (BROKEN_FAULT).
const std::string kReport = std::string("Picture ") + BROKEN_RESOURCE + " for the density factor 2 is malformed: " +
                            BROKEN_FAULT + "; a smaller picture is shown enlarged instead.";

TScreenDensity Dpi(double dpi)
{
    return {dpi, 0, 0, 0, 0};
}

class BrokenDensePicture : public DenseProgramTest {
protected:
    void SetUp() override
    {
        // Each test finds the broken picture afresh.
        ClearPictureCache();
        UnpaintedPictures() = {BROKEN_FILE};
    }
    void TearDown() override
    {
        DenseProgramTest::TearDown();
        UnpaintedPictures().clear();
    }
    void Start(int dpi) { DenseProgramTest::Start(Dpi(dpi)); }
    void ExpectOneReport(const std::string& when)
    {
        ASSERT_EQ(Screen().MessageBoxes().size(), 1u) << when;
        EXPECT_EQ(Screen().MessageBoxes()[0].Text, kReport) << when;
        EXPECT_EQ(Screen().MessageBoxes()[0].Kind, TMessageKind::Error);
    }
    // The goat taken across, the boat back empty.
    const TSceneState kAcross{{true, false, true}, {false, true, false}, TDock::Left, 0, 0, ""};
    const TSceneState kBack{{true, false, true}, {false, true, false}, TDock::Right, 0, 0, ""};
    // The goat over and back, the boat clicked at `scale`: one whole crossing each way.
    void CrossWithTheGoat(int scale)
    {
        ClickAt(ZonePoint("PravyKozaImg"), scale);
        ClickAt(ZonePoint("PravyChodImg"), scale);
        WaitCrossing();
        ExpectScreen(kAcross, scale, "the goat across");
        ClickAt(ZonePoint("LavyChodImg"), scale);
        WaitCrossing();
        ExpectScreen(kBack, scale, "and back");
    }
};

} // namespace

TEST_F(BrokenDensePicture, AtTheStartTheWindowIsAtTwoWithThePictureForOneEnlarged)
{
    Start(192);
    EXPECT_EQ(Screen().Spec().PixelScale, 2);
    EXPECT_TRUE(Screen().Visible());
    ExpectOneReport("at the start");
    EXPECT_EQ(FirstDifference(Screen().FirstFrame(), ClientFor(ComposeScene({}, 2), 2)), "");
    // Decided once: the repaints of the crossings neither decode nor report it again.
    CrossWithTheGoat(2);
    ExpectOneReport("after two crossings");
}

TEST_F(BrokenDensePicture, ADensityChangeToTwoDrawsEverythingAtTwoAndTheGameGoesOn)
{
    Start(96);
    EXPECT_TRUE(Screen().MessageBoxes().empty());
    ClickAt(ZonePoint("PravyVlkImg"), 1);
    Screen().ChangeDensity(Dpi(192));
    ExpectOneReport("after the change to 2");
    EXPECT_EQ(Screen().Spec().PixelScale, 2);
    EXPECT_EQ(Screen().Spec().ClientWidth, 1266);
    EXPECT_EQ(Form1->PixelScale(), 2);
    ExpectScreen({{false, true, true}, {}, TDock::Right, 0, 0, "vlk.bmp"}, 2, "the wolf in the boat at 2");
    // Clicks are taken where the window draws: the wolf ashore, then crossings drawn on the new raster.
    ClickAt(ZonePoint("Image2"), 2);
    ExpectScreen({}, 2, "the wolf ashore at 2");
    CrossWithTheGoat(2);
    // To 3, whose pictures are sound, and back to 2: nothing more to report.
    Screen().ChangeDensity(Dpi(288));
    EXPECT_EQ(Screen().Spec().PixelScale, 3);
    UnpaintedPictures().clear(); // the picture for 3 is sound
    ExpectScreen(kBack, 3, "at 3");
    UnpaintedPictures() = {BROKEN_FILE};
    Screen().ChangeDensity(Dpi(192));
    ExpectScreen(kBack, 2, "at 2 again");
    ExpectOneReport("after the changes to 3 and back");
}
