// The batch converter's dialog reads whole: its run's status lines and the
// texts of its end, with the fonts the suite installs.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "batch/forms/TBatchPCPallixDlg.h"
#include "tests/common/LayoutCheck.h"

namespace pallix::test {
namespace {

TEST(BatchLayout, DialogReadsWholeAtTheEndOfARun) {
    TBatchPCPallixDlg dialog;
    dialog.OnPaint = nullptr;  // no run: only its texts as a run leaves them
    dialog.Show();
    for (const char* line : {"History File Opened", "XWC Files Converted", "Getting Master Product Mix",
                             "Building Product Mixes", "Sending PCP Files", "No List.txt file on Server to Delete",
                             "Could Not Connect to Server"})
        dialog.ListBox1.AddItem(std::u16string(line, line + std::char_traits<char>::length(line)));
    for (Label* label : {&dialog.Label1, &dialog.Label2, &dialog.Label3, &dialog.Label4}) label->Show();
    dialog.OKBtn.SetCaption(u"OK");
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    const std::vector<LayoutFault> faults = CheckLayout(*dialog.Window());
    EXPECT_TRUE(faults.empty()) << Describe(faults);
    dialog.Hide();
}

}  // namespace
}  // namespace pallix::test
