// A picture that is malformed: the error names it and what is wrong, and the game goes on.
#include "TestSupport.h"

#include "scene/Zarno.h"
#include "window/Unit1.h"

TEST_F(ProgramTest, AMalformedPictureIsReportedWithItsNameAndFault)
{
    EXPECT_EQ(ExitCode(), 0);
    ASSERT_EQ(Headless().MessageBoxes().size(), 1u);
    const std::string text = Headless().MessageBoxes()[0].Text;
    EXPECT_EQ(text.rfind(std::string("Bitmap ") + BROKEN_PICTURE + " is malformed: " + BROKEN_FAULT, 0), 0u) << text;
    ASSERT_NE(CurrentScene, nullptr);
    // The game goes on: a crossing with an empty boat reports the picture at each of its
    // ticks' repaints only once, since the failed tick stops it; the restart works again.
    ClickZone("PravyChodImg");
    Headless().Advance(2000);
    EXPECT_EQ(Headless().MessageBoxes().size(), 2u);
    ClickZone("ZnovuImage");
    EXPECT_EQ(Headless().MessageBoxes().size(), 3u);
    EXPECT_FALSE(CurrentScene->IsCrossing());
}
