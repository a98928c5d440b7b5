// init on a server address: the schema and the sample arrive in one copy, the same
// rows a file of the same seed holds; an archive with rows is kept unless forced;
// an unreachable server is named and nothing is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "backends/address.hpp"
#include "backends/copy.hpp"
#include "backends/engine.hpp"
#include "sample/sample.hpp"
#include "support/pg_cluster.hpp"
#include "support/scratch.hpp"

namespace hs = hist::sample;

namespace {

std::vector<hist::backend::TableCopy> counts(const std::string& where) {
    hist::backend::DataSource ds;
    ds.path = where;
    auto s = hist::backend::openSession(ds);
    return hist::backend::countArchive(*s);
}

bool sameCounts(const std::vector<hist::backend::TableCopy>& a, const std::vector<hist::backend::TableCopy>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].table != b[i].table || a[i].rows != b[i].rows) return false;
    return true;
}

TEST(ServerInit, TheSampleArrivesWholeAndAnArchiveWithRowsIsKeptUnlessForced) {
    std::string url;
    try {
        url = hist::testing::PgCluster::shared().newDatabase();
    } catch (const std::runtime_error& e) {
        FAIL() << e.what();
    }
    hist::testing::Scratch dir;
    const std::string file = (dir / "archivo.db").string();
    hs::InitOptions o{.db = url, .force = false, .sample = true};
    o.generation.orders = 40;
    o.generation.seed = 7;
    std::ostringstream out, err;
    ASSERT_EQ(hs::initCommand(o, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("Filled " + url), std::string::npos) << out.str();
    hs::InitOptions f = o;
    f.db = file;
    ASSERT_EQ(hs::initCommand(f, out, err), 0) << err.str();
    const auto onServer = counts(url);
    EXPECT_TRUE(sameCounts(onServer, counts(file)));
    long long total = 0;
    for (const auto& t : onServer) total += t.rows;
    EXPECT_GT(total, 40);

    // Again without --force: refused, rows kept; with --force and no sample: emptied.
    std::ostringstream out2, err2;
    EXPECT_EQ(hs::initCommand(o, out2, err2), 1);
    EXPECT_NE(err2.str().find("already holds an archive with rows; use --force"), std::string::npos) << err2.str();
    EXPECT_TRUE(sameCounts(counts(url), onServer));
    hs::InitOptions empty{.db = url, .force = true, .sample = false};
    EXPECT_EQ(hs::initCommand(empty, out2, err2), 0) << err2.str();
    for (const auto& t : counts(url)) EXPECT_EQ(t.rows, 0) << t.table;
}

TEST(ServerInit, AnUnreachableServerIsNamedWithoutItsPassword) {
    EXPECT_EQ(hist::backend::shownAddress("postgresql://lab:secreto@servidor:5432/archivo?sslmode=require"),
              "postgresql://lab@servidor:5432/archivo?sslmode=require");
    EXPECT_EQ(hist::backend::shownAddress("postgres://lab@servidor/archivo"), "postgres://lab@servidor/archivo");
    EXPECT_EQ(hist::backend::shownAddress("/datos/a:b@c.db"), "/datos/a:b@c.db");
    hs::InitOptions o{.db = "postgresql://lab:secreto@127.0.0.1:1/archivo", .force = false, .sample = false};
    std::ostringstream out, err;
    EXPECT_EQ(hs::initCommand(o, out, err), 1);
    EXPECT_NE(err.str().find("Could not connect to the archive server lab@127.0.0.1:1/archivo"), std::string::npos)
        << err.str();
    EXPECT_EQ(err.str().find("secreto"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
