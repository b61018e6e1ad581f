// Prints through a private CUPS server with a PDF printer queue and reads back the PDF that
// the queue delivered.

#include "pagewright/printing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/error.h"
#include "pagewright/drawing.h"
#include "support/cups_server.h"
#include "support/temp_dir.h"

namespace pagewright {
namespace {

using brackwell::testing::CupsServer;
using brackwell::testing::TempDir;

// Returns an empty string when the command cannot start, which then fails the text checks in
// expectDelivered.
std::string pdfText(const std::string& pdf) {
    std::string output;
    FILE* pipe = ::popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    std::size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
    ::pclose(pipe);
    return output;
}

// The printer error raised by `print`, or a test failure when there is none.
std::optional<brackwell::Error> errorOf(const std::function<void()>& print) {
    // Only brackwell::Error is turned into a result. Another exception type passes through to
    // gtest, which fails the test with it.
    try {
        print();
    } catch (const brackwell::Error& error) {
        return error;
    }
    // This records a failure without leaving the test, so callers assert on the optional before
    // they read the error.
    ADD_FAILURE() << "no error raised";
    return std::nullopt;
}

// The environment names no default printer of its own during a test.
class ScopedUnset {
public:
    explicit ScopedUnset(const char* name) : name_(name) {
        // The value is copied before the variable is removed, because the pointer from getenv may
        // not stay valid after unsetenv.
        if (const char* value = std::getenv(name)) previous_ = value;
        ::unsetenv(name);
    }
    ~ScopedUnset() {
        // Puts the variable back only if it was set before. One that was set but empty comes back
        // empty, not unset.
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
    }
    // A copy would restore the variable a second time, and possibly too early.
    ScopedUnset(const ScopedUnset&) = delete;
    ScopedUnset& operator=(const ScopedUnset&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the fixture passes string
    // literals.
    const char* name_;
    std::optional<std::string> previous_;
};

// Draws a one-page PDF with two known texts before each test, which the tests print and look for
// again in the delivered file.
class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = CupsServer::missingPrerequisite();
        // Skipping in SetUp also keeps the test body from running, so no test starts a server
        // without its prerequisites.
        if (!missing.empty()) GTEST_SKIP() << "no private CUPS server here: " << missing;
        Document document;
        TextItem heading;
        heading.box = {20, 20, 120, 8};
        heading.text = "Owner Statement";
        heading.font.sizePt = 14;
        TextItem amount;
        // The box is x, y, width and height, so the right-aligned amount ends at 150 + 40 = 190.
        amount.box = {150, 40, 40, 5};
        amount.text = "1,234.56";
        amount.align = Align::Right;
        document.pages.push_back(Page{1, {heading, amount}});
        renderPdf(document, pdf_);
    }

    // The path of the PDF the queue delivered, after checking its texts.
    std::string expectDelivered(CupsServer& server, const std::string& title) {
        // The server must still be running here, and the title must be the one the job was printed
        // under, as it is what finds the file.
        const std::string delivered = server.waitForPdf(title);
        EXPECT_FALSE(delivered.empty()) << "the queue's backend wrote nothing into " << server.outputFolder() << "\n"
                                        << server.log();
        const std::string text = pdfText(delivered);
        EXPECT_NE(text.find("Owner Statement"), std::string::npos) << text;
        EXPECT_NE(text.find("1,234.56"), std::string::npos) << text;
        return delivered;
    }

    // Declaration order matters: pdf_ is initialised from dir_, so dir_ has to come first.
    TempDir dir_;
    std::string pdf_ = dir_.file("statement.pdf");
    // CUPS takes a default destination from LPDEST or PRINTER, so a developer's own setting could
    // otherwise decide the tests that name no queue. As members, both guards hold from before
    // SetUp until after the test body.
    ScopedUnset lpdest_{"LPDEST"};
    ScopedUnset printer_{"PRINTER"};
};

TEST_F(Printing, JobReachesTheNamedQueueWithItsTexts) {
    // Declared outside the block so that the path can still be checked once the server has been
    // destroyed.
    std::string delivered;
    {
        CupsServer server("brackwell-pdf");
        const std::string title = server.uniqueTitle();
        const PrintJob job = printPdf(pdf_, server.queue(), title);
        EXPECT_EQ(job.queue, server.queue());
        EXPECT_GT(job.id, 0);
        delivered = expectDelivered(server, title);
    }
    // The test leaves nothing behind.
    EXPECT_FALSE(std::filesystem::exists(delivered));
}

TEST_F(Printing, NoQueueNamedGoesToTheDefaultDestination) {
    CupsServer server("brackwell-default", true);
    const std::string title = server.uniqueTitle();
    // The empty queue name asks for the default, and the returned job has to carry the name of the
    // queue really used.
    EXPECT_EQ(printPdf(pdf_, "", title).queue, "brackwell-default");
    expectDelivered(server, title);
}

TEST_F(Printing, NoQueueNamedAndNoDefaultIsAClearError) {
    // Unlike the test above, the server is not given the true argument, so an empty queue name has
    // nothing to resolve to.
    CupsServer server("brackwell-pdf");
    const auto error = errorOf([&] { printPdf(pdf_, "", server.uniqueTitle()); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), 482);
    EXPECT_NE(error->description().find("no default printer"), std::string::npos) << error->description();
}

TEST_F(Printing, RefusedJobIsAnErrorNamingTheQueueAndTheReason) {
    CupsServer server("brackwell-pdf");
    server.rejectJobs();
    struct Case {
        std::string server, queue, reason;
    };
    // The cases fail at different points: a running server without that queue, a queue that exists
    // but was told to reject jobs, and a socket path where no server was started. CUPS_SERVER is
    // switched before each print to choose the server.
    for (const Case& c : {Case{server.socketPath(), "no-such-queue", "The printer or class does not exist."},
                          Case{server.socketPath(), server.queue(), "not accepting jobs"},
                          Case{dir_.file("nobody-listens.sock"), "brackwell-pdf", "cannot reach the print server"}}) {
        ::setenv("CUPS_SERVER", c.server.c_str(), 1);
        const auto error = errorOf([&] { printPdf(pdf_, c.queue, "statement"); });
        ASSERT_TRUE(error) << c.reason;
        EXPECT_EQ(error->number(), 482) << c.reason;
        // The queue name must appear inside double quotes, so a bare mention elsewhere in the
        // message does not pass.
        EXPECT_NE(error->description().find("\"" + c.queue + "\""), std::string::npos) << error->description();
        EXPECT_NE(error->description().find(c.reason), std::string::npos) << error->description();
    }
}

TEST_F(Printing, UnreadableFileIsAnErrorNamingIt) {
    const std::string missing = dir_.file("missing.pdf");
    // No server is started here, and the number expected differs from the 482 of the printer
    // errors, so the file problem must be what gets reported.
    const auto error = errorOf([&] { printPdf(missing, "brackwell-pdf", "statement"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), 75);
    EXPECT_NE(error->description().find(missing), std::string::npos) << error->description();
}

}  // namespace
}  // namespace pagewright
