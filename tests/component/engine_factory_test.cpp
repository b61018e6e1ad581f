/*
 * Checks how report engines are registered under a name and created by it. A test registers a
 * creator, sets the host's options and calls createEngine, which must hand those options to the
 * creator and return a new engine each time. Missing engines must surface as error 429, while an
 * error thrown by the creator must arrive unchanged. Registrations and options are shared by the
 * whole process, so the fixture saves the options before each test and puts them back afterwards,
 * together with removing the test's name.
 */
#include "component/engine_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/error.h"
#include "support/error_of.h"

namespace brackwell {
namespace {

// The least engine that honours the contract; it remembers the options it was made with.
class StubEngine : public Report {
public:
    explicit StubEngine(EngineOptions options) : options(std::move(options)) {}
    bool Cancelled() override { return false; }
    void LoadLayout(const std::string&) override {}
    // The contract returns a reference, so with no section to give the stub has to throw.
    ReportSection& Section(const std::string&) override { throw Error(1, "Stub", "no sections"); }
    void Destination(std::int32_t code) override { options.destination = code; }
    std::int32_t Destination() override { return options.destination; }
    void PrintSection(const std::string&) override {}
    void Show() override {}
    void NewPage() override {}
    bool Finished() override { return true; }

    EngineOptions options;
};

class EngineFactory : public ::testing::Test {
protected:
    void SetUp() override { saved_ = engineOptions(); }
    // An empty creator removes the name, whether or not the test registered it.
    // RegisteringReplacesAndAnEmptyCreatorRemoves relies on this, as its first registration must
    // find the name free.
    void TearDown() override {
        registerEngine("Test.Report", nullptr);
        setEngineOptions(saved_);
    }

    static EngineCreator stubCreator() {
        return [](const EngineOptions& options) { return std::make_shared<StubEngine>(options); };
    }

    // If createEngine throws nothing, the answer is an error with number 0, so the caller's
    // comparison fails with a readable message.
    static Error failureOf(const std::string& progId) {
        return testing::errorOf([&] { createEngine(progId); }).value_or(Error(0, "", "no error"));
    }

private:
    EngineOptions saved_;
};

TEST_F(EngineFactory, AnUnknownIdentifierIsError429) {
    Error e = failureOf("Nobody.Report");
    EXPECT_EQ(e.number(), errors::kCannotCreateObject);
    EXPECT_NE(e.description().find("Nobody.Report"), std::string::npos) << e.description();
}

TEST_F(EngineFactory, TheHostsOptionsReachTheCreator) {
    registerEngine("Test.Report", stubCreator());
    setEngineOptions(EngineOptions{destination::kJsonFile, "/tmp/statement.json", "office"});
    // The cast succeeds only for the stub, which shows that the registered creator was used and
    // opens the options it received.
    auto engine = std::dynamic_pointer_cast<StubEngine>(createEngine("Test.Report"));
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->Destination(), destination::kJsonFile);
    EXPECT_EQ(engine->options.outputPath, "/tmp/statement.json");
    EXPECT_EQ(engine->options.printerQueue, "office");
}

TEST_F(EngineFactory, EachCallMakesANewEngineWithTheDefaults) {
    registerEngine("Test.Report", stubCreator());
    setEngineOptions(EngineOptions{});
    auto first = createEngine("Test.Report");
    // Changes the first engine's own copy of the options; the second must still start from the
    // host's.
    first->Destination(destination::kPrinter);
    auto second = createEngine("Test.Report");
    EXPECT_NE(first, second);
    EXPECT_EQ(second->Destination(), destination::kPreview);
}

TEST_F(EngineFactory, RegisteringReplacesAndAnEmptyCreatorRemoves) {
    // The result tells whether the name was taken before: false for the first registration, true
    // for the replacement and for the removal.
    EXPECT_FALSE(registerEngine("Test.Report", stubCreator()));
    EXPECT_TRUE(registerEngine("Test.Report", stubCreator()));
    EXPECT_TRUE(registerEngine("Test.Report", nullptr));
    EXPECT_EQ(failureOf("Test.Report").number(), errors::kCannotCreateObject);
}

TEST_F(EngineFactory, ACreatorThatGivesNoEngineIsError429) {
    // A creator that returns null has to count as a failure, or callers would get an empty
    // pointer.
    registerEngine("Test.Report", [](const EngineOptions&) { return std::shared_ptr<Report>(); });
    EXPECT_EQ(failureOf("Test.Report").number(), errors::kCannotCreateObject);
}

TEST_F(EngineFactory, ACreatorsOwnErrorPassesThrough) {
    registerEngine("Test.Report", [](const EngineOptions&) -> std::shared_ptr<Report> {
        throw Error(53, "Pagewright", "File not found: layout folder");
    });
    // Number 53 and its source must survive; wrapping the error as 429 would hide the cause from
    // the host.
    Error e = failureOf("Test.Report");
    EXPECT_EQ(e.number(), 53);
    EXPECT_EQ(e.source(), "Pagewright");
}

}  // namespace
}  // namespace brackwell
