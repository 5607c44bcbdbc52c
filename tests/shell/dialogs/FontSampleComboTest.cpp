// The caption dialogs' font box: only TrueType faces, the preview settings refilling on request,
// and the exchange of the selected face.
#include "shell/dialogs/FontSampleCombo.h"

#include <gtest/gtest.h>

#include <string>

#include "scene/FontFileLookup.h"
#include "support/OffscreenQtApp.h"

namespace {

bool EndsWithTtf(std::string file)
{
    for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return file.size() > 4 && file.compare(file.size() - 4, 4, ".ttf") == 0;
}

class FontSampleComboTest : public ::testing::Test {
protected:
    QApplication& app = testsupport::OffscreenQtApp();
    CFontSampleCombo box;
};

}  // namespace

TEST_F(FontSampleComboTest, ListsTheTrueTypeFacesWithTheFirstSelected)
{
    box.FillFonts();
    ASSERT_GT(box.count(), 0);
    EXPECT_EQ(box.currentIndex(), 0);
    bool dejaVu = false;
    for (int line = 0; line < box.count(); ++line) {
        const std::string face = box.itemText(line).toStdString();
        std::string display, file;
        ASSERT_EQ(font_file_lookup(face, display, file), 1) << face;
        EXPECT_TRUE(EndsWithTtf(file)) << face << ": " << file;
        dejaVu = dejaVu || face == "DejaVu Sans";
    }
    EXPECT_TRUE(dejaVu);
    // Style 2 measures names and samples, and the drop-down list shows both whole.
    EXPECT_GT(box.MaxNameWidth(), 0);
    EXPECT_GT(box.MaxSampleWidth(), 0);
}

TEST_F(FontSampleComboTest, PreviewSettingsRefillOnlyWhenAskedAndChanged)
{
    box.FillFonts();
    const int faces = box.count();
    box.clear();
    box.SetFontHeight(16, true);  // unchanged: nothing happens
    box.SetFontHeight(19, false);
    box.SetPreviewStyle(2, true);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.FontHeight(), 19);
    box.SetPreviewStyle(4, true);
    EXPECT_EQ(box.count(), faces);
    EXPECT_EQ(box.SampleFont(box.itemText(0)).pixelSize(), 19);
    EXPECT_EQ(box.MaxNameWidth(), 0);  // only styles 2 and 3 line names and samples up
    box.SetPreviewStyle(1, true);
    EXPECT_EQ(box.SampleFont(box.itemText(0)), box.font());  // no face fonts in style 1
}

TEST_F(FontSampleComboTest, TheExchangeSelectsByPrefix)
{
    EXPECT_EQ(box.SelectedFace(), "");
    box.FillFonts();
    box.SelectFace(QStringLiteral("dejavu sans"));
    EXPECT_TRUE(box.SelectedFace().startsWith(QStringLiteral("DejaVu Sans")));
    box.SelectFace(QStringLiteral("No Such Face Tovrek"));
    EXPECT_EQ(box.currentIndex(), 0);
}
