/*
 * Sends each modal question to the service held in one atomic pointer, where null stands for a
 * built-in service that prints the question and answers it as closed. The Show functions build a
 * request, ask the service in force and pass on at most its code. ScriptedModal puts itself into
 * the pointer when constructed and puts the earlier service back when destroyed, so nested ones
 * must end in reverse order. In between it answers from a queue, strictly in the order of the
 * Expect calls.
 */
#include "platform/Modal.h"

#include "platform/CodePage.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace pallix {

namespace {

const char* KindName(ModalKind kind) {
    switch (kind) {
    case ModalKind::MessageBox: return "message box";
    case ModalKind::AppMessageBox: return "program message box";
    case ModalKind::ErrorBox: return "error box";
    case ModalKind::Password: return "password";
    case ModalKind::TextInput: return "text input";
    case ModalKind::OpenFile: return "open file";
    case ModalKind::SaveFile: return "save file";
    case ModalKind::ChooseFolder: return "choose folder";
    }
    return "question";
}

// Keeps the printing and flushing of one question together when several threads ask.
std::mutex g_printMutex;

void Print(const ModalRequest& request, const ModalAnswer& answer, const char* note) {
    std::lock_guard lock(g_printMutex);
    std::string caption = WideToUtf8(request.caption);
    std::string text = WideToUtf8(request.text);
    // With caption "Save", text "Replace?" and MB_YESNO, the default service prints "[message box,
    // no one to answer] Save: Replace? -> 7".
    std::fprintf(stderr, "[%s%s%s] %s%s%s -> %d\n", KindName(request.kind), note ? ", " : "", note ? note : "",
                 caption.empty() ? "" : caption.c_str(), caption.empty() ? "" : ": ", text.c_str(), answer.code);
    std::fflush(stderr);
}

class ClosedService final : public ModalService {
public:
    ModalAnswer Ask(const ModalRequest& request) override {
        ModalAnswer answer = ClosedAnswer(request);
        Print(request, answer, "no one to answer");
        return answer;
    }
};

ClosedService g_closed;
std::atomic<ModalService*> g_service{nullptr};

}  // namespace

ModalAnswer ClosedAnswer(const ModalRequest& request) {
    ModalAnswer answer;
    // Stands for the kinds the switch does not list: password, text input and the choosers.
    answer.code = IDCANCEL;
    switch (request.kind) {
    case ModalKind::MessageBox:
        // The low four bits hold the button set, the icon lies above them: MB_YESNO |
        // MB_ICONQUESTION is 0x24, masked 0x4, which gives IDNO.
        switch (request.flags & 0xF) {
        case MB_OK: answer.code = IDOK; break;
        case MB_YESNO: answer.code = IDNO; break;
        case MB_ABORTRETRYIGNORE: answer.code = IDABORT; break;
        default: answer.code = IDCANCEL; break;
        }
        break;
    case ModalKind::AppMessageBox: answer.code = AppUnanswered; break;
    case ModalKind::ErrorBox: answer.code = IDOK; break;
    default: break;
    }
    return answer;
}

ModalService& Modal() {
    // Loaded once, so that the null test and the use see the same pointer even if another thread
    // changes the service in between.
    ModalService* s = g_service.load();
    return s ? *s : g_closed;
}

// The service is not owned: it must outlive its time in the pointer and any question still being
// asked.
void SetModalService(ModalService* service) { g_service.store(service); }

namespace {
ModalRequest Box(ModalKind kind, std::u16string_view text, std::u16string_view caption) {
    ModalRequest request;
    request.kind = kind;
    request.text = std::u16string(text);
    request.caption = std::u16string(caption);
    return request;
}
}  // namespace

int ShowMessageBox(std::u16string_view text, std::u16string_view caption, int flags) {
    ModalRequest request = Box(ModalKind::MessageBox, text, caption);
    request.flags = flags;
    return Modal().Ask(request).code;
}

int ShowAppMessageBox(std::u16string_view text, std::u16string_view caption, AppButtons buttons) {
    ModalRequest request = Box(ModalKind::AppMessageBox, text, caption);
    request.buttons = buttons;
    return Modal().Ask(request).code;
}

void ShowErrorBox(std::u16string_view text) {
    ModalRequest request;
    request.kind = ModalKind::ErrorBox;
    request.text = std::u16string(text);
    request.flags = MB_OK | MB_ICONERROR;
    Modal().Ask(request);
}

// The earlier service is read before this one is installed; the other way round, previous_ would
// point to this object itself.
ScriptedModal::ScriptedModal() : previous_(g_service.load()) { SetModalService(this); }

ScriptedModal::~ScriptedModal() {
    // Restore the previous service only if this one is still in force.
    ModalService* self = this;
    // The exchange overwrites its first argument when it fails, hence the local copy of `this`.
    g_service.compare_exchange_strong(self, previous_);
}

ScriptedModal& ScriptedModal::Expect(ModalKind kind, std::u16string textContains, int code, std::u16string text,
                                     std::filesystem::path path) {
    Expected e{kind, std::move(textContains), ModalAnswer{}};
    e.answer.code = code;
    e.answer.text = std::move(text);
    e.answer.path = std::move(path);
    expected_.push_back(std::move(e));
    return *this;
}

ModalAnswer ScriptedModal::Ask(const ModalRequest& request) {
    // Recorded before any matching, so Asked() also holds the unexpected questions.
    asked_.push_back(request);
    std::string why;
    if (expected_.empty()) {
        why = "no answer left for this question";
    } else {
        // Looked at without removing it: after a mismatch the entry stays in Pending() and is
        // compared with the next question too.
        const Expected& next = expected_.front();
        if (next.kind != request.kind) {
            why = std::string("expected a ") + KindName(next.kind) + ", was asked a " + KindName(request.kind);
        } else if (!next.textContains.empty() && request.text.find(next.textContains) == std::u16string::npos) {
            why = "expected text containing \"" + WideToUtf8(next.textContains) + "\"";
        }
    }
    if (why.empty()) {
        // Copied out first, since pop_front() destroys the entry.
        ModalAnswer answer = expected_.front().answer;
        expected_.pop_front();
        return answer;
    }
    ModalAnswer answer = ClosedAnswer(request);
    std::string message = why + ": [" + KindName(request.kind) + "] " + WideToUtf8(request.caption) +
                          (request.caption.empty() ? "" : ": ") + WideToUtf8(request.text);
    // The handler replaces the printed line; the asker gets the closed answer either way, unless
    // the handler throws.
    if (onUnexpected) {
        onUnexpected(request, message);
    } else {
        Print(request, answer, ("unexpected: " + why).c_str());
    }
    return answer;
}

}  // namespace pallix
