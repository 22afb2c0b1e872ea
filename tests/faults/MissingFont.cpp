// The typeface missing: the game plays until a message is to be written, which reports it.
#include "TestSupport.h"

#include "model/ZarnoBreh.h"
#include "model/ZarnoLodka.h"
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
    EXPECT_FALSE(CurrentScene->IsCrossing()) << "and released it";
    auto* pravy = checked_cast<TZarnoBreh>(CurrentScene->GetPravyBreh());
    auto* lavy = checked_cast<TZarnoBreh>(CurrentScene->GetLavyBreh());
    EXPECT_EQ(pravy->GetKapusta(), nullptr);

    // The game goes on: the ferryman starts a fresh crossing from where the
    // boat stands, which finds nothing more eaten on the right bank, writes no
    // message, and brings the wolf ashore on the left bank.
    ClickZone("PravyChodImg");
    EXPECT_TRUE(CurrentScene->IsCrossing());
    Headless().Advance(1600);
    EXPECT_FALSE(CurrentScene->IsCrossing());
    EXPECT_EQ(Headless().MessageBoxes().size(), 1u);
    EXPECT_EQ(lavy->GetLodka(), CurrentScene->GetLodka());
    EXPECT_EQ(CurrentScene->GetLodka()->GetX(), 140);
    EXPECT_NE(lavy->GetVlk(), nullptr);
    EXPECT_NE(pravy->GetKoza(), nullptr);
    EXPECT_FALSE(CurrentScene->IsGameOver());
    ClickZone("ZnovuImage");
    EXPECT_FALSE(CurrentScene->IsCrossing());
    EXPECT_EQ(Headless().MessageBoxes().size(), 1u);
}
