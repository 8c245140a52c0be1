#pragma once
// The modal service of the window layer: the questions of platform/Modal.h
// shown as Qt dialogs. The program's own message box (ModalKind::
// AppMessageBox) is drawn by a renderer that the program registers; until one
// is registered a plain Qt box with the same buttons stands in.

#include <QString>

#include <functional>

#include "platform/Modal.h"

namespace pallix {

class QtModalService : public ModalService {
public:
    ModalAnswer Ask(const ModalRequest& request) override;

    // Renders the program's own box and returns its answer (AppYes ..
    // AppOk, AppUnanswered). Empty restores the stand-in.
    using AppBoxRenderer = std::function<int(const ModalRequest&)>;
    static void SetAppMessageBoxRenderer(AppBoxRenderer renderer);

private:
    static ModalAnswer AskDialog(const ModalRequest& request);
};

// Converts a Windows file filter ("CSV files (*.csv)|*.csv|All|*.*") to
// Qt's form ("CSV files (*.csv);;All (*.*)").
QString QtFileFilter(std::u16string_view filter);

}  // namespace pallix
