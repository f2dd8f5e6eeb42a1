// What a transfer takes of a server's answer: the head's problems, the size
// of the next read near the ceiling, and the body's problems while it comes
// and when it has ended, each in the words that name what the server did.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TransferRules.h"

namespace kv::net {
namespace {

TEST(TransferRulesTest, TheHeadIsRefusedForNoContentOrAnAnnouncedLengthPastTheCeiling) {
  const BodyLimits file{203, true};
  const BodyLimits list{kDocumentCeiling, false};
  const struct {
    int status;
    std::int64_t announced;
    BodyLimits limits;
    std::optional<std::string> problem;
  } cases[] = {
      {200, 203, file, std::nullopt},
      {200, -1, file, std::nullopt},  // chunked: the body itself is watched
      {200, 204, file, AnnouncedTooMuchText(204, 203)},
      {204, 100, file, NoContentText(204)},  // "no content" with a length
      {205, -1, file, NoContentText(205)},
      {204, -1, list, std::nullopt},  // no file asked for: an ordinary answer
      {500, 20000000, list, AnnouncedTooMuchText(20000000, kDocumentCeiling)},
      {200, 1LL << 40, BodyLimits{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeadProblem(c.status, c.announced, c.limits), c.problem) << c.status << " " << c.announced;
  }
}

TEST(TransferRulesTest, ReadsStopOneBytePastTheCeilingAndTheBodyIsJudgedWhileItComesAndAtItsEnd) {
  const BodyLimits package{203, true};
  EXPECT_EQ(NextReadSize(65536, 0, package), 204);
  EXPECT_EQ(NextReadSize(65536, 200, package), 4);
  EXPECT_EQ(NextReadSize(8192, 204, package), 0);
  EXPECT_EQ(NextReadSize(65536, 1000000, BodyLimits{}), 65536);

  const struct {
    std::int64_t received;
    bool ended;
    std::int64_t announced;
    BodyLimits limits;
    std::optional<std::string> problem;
  } cases[] = {
      {203, false, -1, package, std::nullopt},
      {204, false, -1, package, MoreThanExpectedText(203)},  // chunked, going on
      {203, true, 203, package, std::nullopt},
      {50000, false, 200000, BodyLimits{}, std::nullopt},  // still coming
      {50000, true, 200000, BodyLimits{}, ShortBodyText(50000, 200000)},
      {0, true, -1, BodyLimits{}, std::nullopt},
      {kDocumentCeiling + 1, false, -1, BodyLimits{kDocumentCeiling, false}, MoreThanExpectedText(kDocumentCeiling)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BodyProblem(c.received, c.ended, c.announced, c.limits), c.problem)
        << c.received << " " << c.ended << " " << c.announced;
  }
}

TEST(TransferRulesTest, TheWordsNameWhatTheServerDidNotTheNetwork) {
  EXPECT_EQ(ShortBodyText(50000, 200000),
            "A kiszolgáló 200000 bájtot jelentett be, de a kapcsolat 50000 bájt után véget ért.");
  EXPECT_EQ(MoreThanExpectedText(203), "A kiszolgáló több adatot küldött, mint amennyi a fájl lehet: 203 bájtnál többet.");
  EXPECT_EQ(NoContentText(204), "A kiszolgáló a fájl helyett 204 (tartalom nélküli) választ adott.");
  EXPECT_EQ(AnnouncedTooMuchText(20000000, 16777216),
            "A kiszolgáló 20000000 bájtos választ jelentett be, a fájl legfeljebb 16777216 bájt lehet.");
}

}  // namespace
}  // namespace kv::net
