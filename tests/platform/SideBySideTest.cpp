// Work done side by side: pieces worked out ahead of their turn on worker
// threads and taken in turn.
#include "platform/SideBySide.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace pallix;

namespace {

// Every piece runs once and is taken in order, never begun more than
// `ahead` beyond the piece whose turn it is; what is left of each is let go.
TEST(WorkAheadTest, PiecesRunOnceAndAreTakenInTurn) {
    struct Case {
        std::size_t count, threads, ahead;
    };
    for (const Case c : {Case{0, 4, 3}, Case{1, 4, 3}, Case{50, 1, 3}, Case{50, 4, 1}, Case{200, 8, 5}}) {
        SCOPED_TRACE(std::to_string(c.count) + " pieces, " + std::to_string(c.threads) + " threads, " +
                     std::to_string(c.ahead) + " ahead");
        std::vector<std::atomic<int>> runs(c.count);
        std::atomic<std::size_t> taken{0};
        std::atomic<bool> tooFarAhead{false};
        auto freed = std::make_shared<std::atomic<std::size_t>>(0);
        {
            WorkAhead ahead(c.count, c.threads, c.ahead, [&](std::size_t i) {
                if (i >= taken + c.ahead) tooFarAhead = true;
                ++runs[i];
            });
            for (std::size_t i = 0; i < c.count; ++i) {
                EXPECT_EQ(ahead.Take(), i);
                EXPECT_EQ(runs[i], 1);
                ++taken;
                ahead.Done(std::shared_ptr<void>(new int(0), [freed](int* p) {
                    delete p;
                    ++*freed;
                }));
            }
        }
        EXPECT_FALSE(tooFarAhead);
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i], 1) << i;
        EXPECT_EQ(*freed, c.count);
    }
}

// What a piece's work throws comes out of Take at its turn; the workers
// stop when the taker gives up, and the pieces not begun never run.
TEST(WorkAheadTest, APiecesFailureIsThrownAtItsTurn) {
    for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(threads);
        std::atomic<int> begun{0};
        std::size_t takenBeforeTheFailure = 0;
        {
            WorkAhead ahead(100, threads, 2, [&](std::size_t i) {
                ++begun;
                if (i == 5) throw std::runtime_error("piece 5");
            });
            try {
                for (;;) {
                    ahead.Take();
                    ++takenBeforeTheFailure;
                    ahead.Done();
                }
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "piece 5");
            }
        }
        EXPECT_EQ(takenBeforeTheFailure, 5u);
        EXPECT_LE(begun, 5 + 2);
    }
}

}  // namespace
