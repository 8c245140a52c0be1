#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/QtModal.h"

namespace pallix {
namespace {

TEST(QtModal, WindowsFileFiltersBecomeQtFilters) {
    struct Case {
        std::u16string windows;
        const char* qt;
    };
    const std::vector<Case> cases = {
        {u"CSV files (*.csv)|*.csv", "CSV files (*.csv)"},
        {u"Hex files|*.hex;*.HEX|All files|*.*", "Hex files (*.hex *.HEX);;All files (*.*)"},
        {u"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(QtFileFilter(c.windows).toStdString(), c.qt);
}

TEST(QtModal, AppMessageBoxGoesToTheRegisteredRenderer) {
    QtModalService service;
    std::u16string seen;
    QtModalService::SetAppMessageBoxRenderer([&](const ModalRequest& request) {
        seen = request.text;
        return request.buttons == AppButtons::YesNoCancel ? AppCancel : AppOk;
    });
    ModalRequest request;
    request.kind = ModalKind::AppMessageBox;
    request.text = u"Do you want to save changes to the PC Pallix?";
    request.buttons = AppButtons::YesNoCancel;
    EXPECT_EQ(service.Ask(request).code, AppCancel);
    EXPECT_EQ(seen, request.text);
    QtModalService::SetAppMessageBoxRenderer(nullptr);
}

}  // namespace
}  // namespace pallix
