// A window definition with a mistake: the program names the line and the fault, and does not start.
#include "TestSupport.h"

#include "window/Unit1.h"

#ifndef DEFINITION_FAULT
#error "DEFINITION_FAULT must say the line and fault the program reports"
#endif

TEST_F(ProgramTest, AMalformedWindowDefinitionIsReportedAndTheProgramEnds)
{
    EXPECT_EQ(ExitCode(), 1);
    ASSERT_EQ(Headless().MessageBoxes().size(), 1u);
    EXPECT_EQ(Headless().MessageBoxes()[0].Title, "Zarno");
    EXPECT_EQ(Headless().MessageBoxes()[0].Text, "Window definition TFORM1, " DEFINITION_FAULT ".");
    EXPECT_FALSE(Headless().Created());
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(Application->ComponentCount(), 0) << "the half-built window is released";
}
