#pragma once
// What the plan send, the read-back and the end-of-day run need of the Data
// Transfer page: its progress bar, the cursor, the focus, and the boxes
// they show. The page implements it on its controls; tests use the neutral
// defaults (nothing shown) or record the calls.

#include <cstdint>
#include <string>

namespace pallix {

class TransferPage {
public:
    virtual ~TransferPage() = default;

    // The progress bar `ProgressBar1`.
    virtual bool ProgressCanFocus() const { return false; }
    virtual void FocusProgress() {}
    virtual void SetProgressMax(int max) { (void)max; }
    virtual void SetProgressPosition(int position) { (void)position; }
    virtual void StepProgress() {}

    // Hourglass cursor on / normal cursor.
    virtual void SetBusyCursor(bool busy) { (void)busy; }
    // Lets pending window messages run.
    virtual void ProcessMessages() {}
    // The page takes the focus, and SendKPData1 when it is enabled and
    // Pallix Mode is off.
    virtual void FocusPage() {}
    virtual void FocusMainWindow() {}
};

// Catalogue messages of the send and the read-back.
namespace transfer_msg {
inline constexpr uint16_t kChecksumFailure = 32;
inline constexpr uint16_t kTimeOut = 33;
inline constexpr uint16_t kUnknownStatus = 34;
inline constexpr uint16_t kComPortUnavailable = 35;
inline constexpr uint16_t kErrorCaption = 27;
inline constexpr uint16_t kInformation = 28;
// The version request's status as a message: 32, 33 or 34.
inline uint16_t ForStatus(char status)
{
    return status == 'b' ? kChecksumFailure : status == 't' ? kTimeOut : kUnknownStatus;
}
}  // namespace transfer_msg

// Boxes of the controller link, through the one modal service.
// The program's own box with one OK button: message and caption numbers.
void CatalogueBox(uint16_t message, uint16_t caption);
void AppBoxOK(const std::u16string& text, const std::u16string& caption);
// The program's own box with Yes and No; true for Yes.
bool CatalogueYesNo(uint16_t message, uint16_t caption);
// The standard message box with an OK button.
void StandardBoxOK(const std::u16string& text, const std::u16string& caption);

}  // namespace pallix
