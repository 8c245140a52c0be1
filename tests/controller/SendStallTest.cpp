// A controller that stops answering in the middle of a send.
#include "PlanTestSupport.h"

#include "wire/ControllerFrame.h"
#include "controller/PlanSend.h"
#include "controller/TSerialComm.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace pallix::plantest {
namespace {

// A controller on a pseudo-terminal that answers the version request and
// the first `answered` records, then only listens. It logs every frame.
class StallingController {
public:
    StallingController(const std::filesystem::path& link, int version, int answered)
        : version_(version), answered_(answered)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        const std::string device = ::ptsname(master_);
        // Our own descriptor keeps the line up between the program's opens.
        slave_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        if (slave_ >= 0 && ::tcgetattr(slave_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(slave_, TCSANOW, &tio);
        }
        std::filesystem::create_symlink(device, link);
        thread_ = std::thread([this] { Serve(); });
    }
    ~StallingController()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }
    std::vector<std::string> Frames()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }

private:
    void Serve()
    {
        std::string body;
        bool inFrame = false;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                const char c = buf[i];
                if (c == '{') {
                    inFrame = true;
                    body.clear();
                } else if (c == '}' && inFrame) {
                    inFrame = false;
                    Answer(body.substr(0, body.size() >= 3 ? body.size() - 3 : 0));
                } else if (inFrame) {
                    body += c;
                }
            }
        }
    }
    void Answer(const std::string& text)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            frames_.push_back(text);
        }
        std::string reply;
        if (text.rfind("25,", 0) == 0)
            reply = "g" + BuildReplyFrame("25," + std::to_string(version_), Framing::Braces);
        else if (answered_-- > 0)
            reply = "g";
        if (!reply.empty() && ::write(master_, reply.data(), reply.size()) < 0)
            return;
    }

    int master_ = -1;
    int slave_ = -1;
    int version_;
    int answered_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> frames_;
};

class SendStall : public PlanTest, public ::testing::WithParamInterface<int> {};

// The cable is pulled in the middle of the plan: the send stops at the
// record that went unanswered, tells no controller that the plan is
// complete (no end record), and the manager reads one box that says what
// failed.
TEST_P(SendStall, StopsAtTheFirstUnansweredRecord)
{
    const int version = GetParam();
    const auto link = dir_ / "com5";
    ::setenv("PALLIX_COM5", link.c_str(), 1);
    MainWindowSettings().SetComPortA(5);
    MainWindowSettings().SetLastFileLoaded("C:\\out\\KitchenPallix160915Thu.csv");
    FillPlan(Forecast());
    // Clock, (begin,) and ten queued records are answered.
    StallingController controller(link, version, version >= 500 ? 12 : 11);

    TSerialComm comm;
    RecordingPage page;
    PlanSend send(comm, page);
    ExpectAppBox(33);           // the eleventh queued record, and nothing more
    send.SendKPData1Click("SendKPData1");
    EXPECT_EQ(modal_->Asked().size(), 1u);

    std::vector<std::string> records;
    for (const auto& f : controller.Frames())
        if (f.rfind("25,", 0) != 0 && (records.empty() || records.back() != f))
            records.push_back(f);
    const std::size_t sent = (version >= 500 ? 2u : 1u) + 11u;
    ASSERT_EQ(records.size(), sent);
    EXPECT_EQ(records.back(), send.Queue()[10]) << "no end record after the failed one";
    EXPECT_EQ(Schedule().GetForecastName(MgrScheduleModel::kToday), "");
}

INSTANTIATE_TEST_SUITE_P(Versions, SendStall, ::testing::Values(400, 500));

}  // namespace
}  // namespace pallix::plantest
