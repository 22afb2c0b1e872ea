// The typeface missing: the game plays until a message is to be written, which reports it.
#include "TestSupport.h"

#include "model/ZarnoBreh.h"
#include "scene/Zarno.h"
#include "window/Unit1.h"

TEST_F(GameTest, AMissingTypefaceIsReportedWhenAMessageIsDue)
{
    ClickZone("PravyVlkImg"); // the wolf into the boat: the goat will eat the cabbage
    ClickZone("PravyChodImg");
    Headless().Advance(50);
    EXPECT_TRUE(Headless().MessageBoxes().empty());
    Headless().Advance(50);
    ASSERT_EQ(Headless().MessageBoxes().size(), 1u);
    EXPECT_EQ(Headless().MessageBoxes()[0].Text, "Resource DEJAVUSANS not found.");
    Headless().Advance(3000);
    EXPECT_EQ(Headless().MessageBoxes().size(), 1u) << "the failed tick stopped that crossing";
    EXPECT_EQ(checked_cast<TZarnoBreh>(CurrentScene->GetPravyBreh())->GetKapusta(), nullptr);
    ClickZone("ZnovuImage");
    EXPECT_FALSE(CurrentScene->IsCrossing());
    EXPECT_EQ(Headless().MessageBoxes().size(), 1u);
}
