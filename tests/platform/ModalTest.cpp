// The modal question service (platform/Modal.h).
#include "platform/Modal.h"

#include <gtest/gtest.h>

using namespace pallix;

namespace {

// Fields not passed here keep ModalRequest's own defaults; a test that needs others, such as
// buttons, sets them on the result.
ModalRequest Request(ModalKind kind, std::u16string text, int flags = MB_OK) {
    ModalRequest r;
    r.kind = kind;
    r.text = std::move(text);
    r.flags = flags;
    return r;
}

// The installed service is state shared by all tests, and they install objects that live on their
// own stack. NestedScriptsRestoreInTurn even ends with its local service still set, so TearDown
// goes back to the default before the next test asks anything.
class ModalTest : public ::testing::Test {
protected:
    void TearDown() override { SetModalService(nullptr); }
};

// Says yes to every kind of question. For the MB_YESNO box it is asked, the closed answer would be
// IDNO, so an IDYES shows that the answer came from here.
class CountingService : public ModalService {
public:
    ModalAnswer Ask(const ModalRequest& request) override {
        // Copied, because the test reads it after the call that built the request has returned.
        last = request;
        ++count;
        ModalAnswer a;
        a.code = IDYES;
        return a;
    }
    ModalRequest last;
    int count = 0;
};

}  // namespace

TEST_F(ModalTest, DefaultServiceAnswersAsClosed) {
    SetModalService(nullptr);
    // Capturing has to start before the first question, or its text would be missing from the
    // checks at the end.
    testing::internal::CaptureStderr();
    // The answer is that of a box dismissed without a choice: IDCANCEL where there is a Cancel
    // button, otherwise IDOK for a lone OK, IDNO for Yes/No and IDABORT for Abort/Retry/Ignore.
    // Icon bits in the flags do not change it.
    EXPECT_EQ(ShowMessageBox(u"Saved.", u"Pallix", MB_OK | MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(ShowMessageBox(u"Continue?", u"Pallix", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(ShowMessageBox(u"Overwrite?", u"Pallix", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(ShowMessageBox(u"Save changes?", u"Pallix", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(ShowMessageBox(u"Port busy", u"Pallix", MB_RETRYCANCEL), IDCANCEL);
    EXPECT_EQ(ShowMessageBox(u"Disk error", u"Pallix", MB_ABORTRETRYIGNORE), IDABORT);
    ShowErrorBox(u"Access violation at address 0");
    // This kind answers with the App codes rather than the ID ones, so its closed answer is
    // AppUnanswered.
    EXPECT_EQ(Modal().Ask(Request(ModalKind::AppMessageBox, u"Send now?")).code, AppUnanswered);
    // Questions that return data give IDCANCEL when closed and leave the text or the path empty.
    ModalAnswer pw = Modal().Ask(Request(ModalKind::Password, u"Password:"));
    EXPECT_EQ(pw.code, IDCANCEL);
    EXPECT_TRUE(pw.text.empty());
    ModalAnswer file = Modal().Ask(Request(ModalKind::OpenFile, u"Open"));
    EXPECT_EQ(file.code, IDCANCEL);
    EXPECT_TRUE(file.path.empty());
    EXPECT_EQ(Modal().Ask(Request(ModalKind::ChooseFolder, u"Folder")).code, IDCANCEL);
    // Ends the capture and hands over everything written since it began, so all questions must
    // have been asked by now.
    std::string err = testing::internal::GetCapturedStderr();
    // Every question is written to standard error with its text.
    EXPECT_NE(err.find("Saved."), std::string::npos);
    EXPECT_NE(err.find("Overwrite?"), std::string::npos);
    EXPECT_NE(err.find("Access violation at address 0"), std::string::npos);
    EXPECT_NE(err.find("Send now?"), std::string::npos);
    EXPECT_NE(err.find("Pallix"), std::string::npos);
}

// The same rule called directly, without a service or any output. It adds text input and saving a
// file, which the test of the default service does not ask.
TEST_F(ModalTest, ClosedAnswer) {
    EXPECT_EQ(ClosedAnswer(Request(ModalKind::MessageBox, u"", MB_OK)).code, IDOK);
    EXPECT_EQ(ClosedAnswer(Request(ModalKind::MessageBox, u"", MB_YESNO | MB_ICONWARNING)).code, IDNO);
    EXPECT_EQ(ClosedAnswer(Request(ModalKind::MessageBox, u"", MB_YESNOCANCEL | MB_ICONQUESTION)).code, IDCANCEL);
    EXPECT_EQ(ClosedAnswer(Request(ModalKind::ErrorBox, u"")).code, IDOK);
    EXPECT_EQ(ClosedAnswer(Request(ModalKind::AppMessageBox, u"")).code, AppUnanswered);
    EXPECT_EQ(ClosedAnswer(Request(ModalKind::TextInput, u"")).code, IDCANCEL);
    EXPECT_EQ(ClosedAnswer(Request(ModalKind::SaveFile, u"")).code, IDCANCEL);
}

TEST_F(ModalTest, InstalledServiceReceivesEveryQuestion) {
    CountingService service;
    SetModalService(&service);
    // Compares addresses: Modal() hands out the installed object itself, not a copy or a wrapper.
    // The test keeps ownership, so it takes the service out again before the local goes away.
    EXPECT_EQ(&Modal(), &service);
    EXPECT_EQ(ShowMessageBox(u"Delete?", u"Caption", MB_YESNO), IDYES);
    EXPECT_EQ(service.last.kind, ModalKind::MessageBox);
    EXPECT_EQ(service.last.text, u"Delete?");
    EXPECT_EQ(service.last.caption, u"Caption");
    EXPECT_EQ(service.last.flags, MB_YESNO);
    ShowErrorBox(u"Boom");
    EXPECT_EQ(service.last.kind, ModalKind::ErrorBox);
    EXPECT_EQ(service.last.text, u"Boom");
    // One question for each helper call; a helper that asked twice would show here.
    EXPECT_EQ(service.count, 2);
    SetModalService(nullptr);
    EXPECT_NE(&Modal(), &service);
}

TEST_F(ModalTest, ScriptedAnswersInOrder) {
    // Declared outside the block because it is read after the script is gone, so a report made
    // during its destruction would count too.
    std::vector<std::string> unexpected;
    {
        ScriptedModal script;
        script.onUnexpected = [&](const ModalRequest&, const std::string& why) { unexpected.push_back(why); };
        // Constructing the script is enough to install it; SetModalService is not called.
        EXPECT_EQ(&Modal(), &script);
        // Answers are used up in the order they are queued. The text need only be part of the
        // question: "Overwrite" accepts "Overwrite the file?". After it come the code, the text
        // and the path to answer with.
        script.Expect(ModalKind::MessageBox, u"Overwrite", IDYES)
            .Expect(ModalKind::Password, u"", IDOK, u"secret")
            .Expect(ModalKind::OpenFile, u"Choose", IDOK, u"", "/tmp/x.csv")
            .Expect(ModalKind::AppMessageBox, u"Send", AppNo);
        EXPECT_EQ(script.Pending(), 4u);
        EXPECT_EQ(ShowMessageBox(u"Overwrite the file?", u"Pallix", MB_YESNO), IDYES);
        ModalAnswer pw = Modal().Ask(Request(ModalKind::Password, u"Password for FTP:"));
        EXPECT_EQ(pw.code, IDOK);
        EXPECT_EQ(pw.text, u"secret");
        ModalAnswer file = Modal().Ask(Request(ModalKind::OpenFile, u"Choose a file"));
        EXPECT_EQ(file.path, std::filesystem::path("/tmp/x.csv"));
        ModalRequest app = Request(ModalKind::AppMessageBox, u"Send the forecast?");
        app.buttons = AppButtons::YesNo;
        EXPECT_EQ(Modal().Ask(app).code, AppNo);
        EXPECT_EQ(script.Pending(), 0u);
        // Stops the test on a wrong size, since the lines below index up to 3.
        ASSERT_EQ(script.Asked().size(), 4u);
        EXPECT_EQ(script.Asked()[0].text, u"Overwrite the file?");
        EXPECT_EQ(script.Asked()[3].buttons, AppButtons::YesNo);
    }
    EXPECT_TRUE(unexpected.empty());
    // The destructor restores the previous (default) service.
    EXPECT_EQ(dynamic_cast<ScriptedModal*>(&Modal()), nullptr);
}

TEST_F(ModalTest, UnexpectedQuestionsAreReportedAndAnsweredAsClosed) {
    ScriptedModal script;
    std::vector<std::pair<std::u16string, std::string>> reports;
    // Keeps a copy of the text, as the request is only passed by reference for the length of the
    // call.
    script.onUnexpected = [&](const ModalRequest& r, const std::string& why) { reports.emplace_back(r.text, why); };

    // Nothing expected.
    EXPECT_EQ(ShowMessageBox(u"Surprise!", u"Pallix", MB_YESNO), IDNO);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, u"Surprise!");
    EXPECT_NE(reports[0].second.find("Surprise!"), std::string::npos);  // the report shows the question

    // Wrong kind: reported, the expectation stays queued.
    script.Expect(ModalKind::MessageBox, u"Delete", IDYES);
    ShowErrorBox(u"Something broke");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].second.find("Something broke"), std::string::npos);
    EXPECT_EQ(script.Pending(), 1u);

    // Wrong text.
    EXPECT_EQ(ShowMessageBox(u"Keep the file?", u"Pallix", MB_YESNOCANCEL), IDCANCEL);
    ASSERT_EQ(reports.size(), 3u);
    // For a wrong text the report names both sides, the expected "Delete" and the question really
    // asked.
    EXPECT_NE(reports[2].second.find("Delete"), std::string::npos);
    EXPECT_NE(reports[2].second.find("Keep the file?"), std::string::npos);

    // The right question still gets the scripted answer.
    EXPECT_EQ(ShowMessageBox(u"Delete 3 files?", u"Pallix", MB_YESNO), IDYES);
    EXPECT_EQ(reports.size(), 3u);
    // Asked() records every question, the three unexpected ones as well as the one that matched,
    // while Pending() counts only the answers still queued.
    EXPECT_EQ(script.Asked().size(), 4u);
}

TEST_F(ModalTest, NestedScriptsRestoreInTurn) {
    // A service other than the default lies at the bottom, so the last check proves that the
    // previous one comes back, not merely that the default is set.
    CountingService base;
    SetModalService(&base);
    {
        // Each script puts back the service it found when constructed. They must therefore be
        // destroyed in reverse order, which the nested blocks ensure.
        ScriptedModal outer;
        {
            ScriptedModal inner;
            EXPECT_EQ(&Modal(), &inner);
        }
        EXPECT_EQ(&Modal(), &outer);
    }
    EXPECT_EQ(&Modal(), &base);
}
