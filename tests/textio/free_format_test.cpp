#include "textio/free_format.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "textio/host_path.h"

namespace {

using textio::FreeFormatReader;

TEST(FreeFormat, ReadsItemsAcrossRecordsAndIgnoresLeftovers) {
    std::istringstream in("1, 2\r\n3 4 5\n6\n");
    FreeFormatReader r(in);
    int a = 0, b = 0, c = 0, d = 0;
    ASSERT_EQ(r.read({&a, &b, &c}), FreeFormatReader::Status::Ok);
    EXPECT_EQ(a + b * 10 + c * 100, 321) << "a read goes on into the next record";
    EXPECT_EQ(r.recordNumber(), 2);
    ASSERT_EQ(r.read({&d}), FreeFormatReader::Status::Ok);
    EXPECT_EQ(d, 6) << "items 4 and 5 left on record 2 are ignored";
    EXPECT_EQ(r.read({&d}), FreeFormatReader::Status::EndOfFile);
}

TEST(FreeFormat, RealForms) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"12", 12.0},
        {"-1.5", -1.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1.5E+02", 150.0},
        {"1.5e2", 150.0},
        {"1.5D2", 150.0},
        {"0.1234567-123", 0.1234567e-123},
        {"0.1500000+201", 0.15e201},
        {"+2", 2.0},
        {"1e-400", 0.0},
    };
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_TRUE(FreeFormatReader::parseReal(c.text, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // Too large for a double: unreadable, and no overflow trap on the way.
    for (const char* bad : {"abc", "1.5E", "1..5", "-", "1.5x", "", "1e400", "-0.1+310"}) {
        double v = 0;
        EXPECT_FALSE(FreeFormatReader::parseReal(bad, v)) << bad;
    }
    int i = 0;
    EXPECT_FALSE(FreeFormatReader::parseInteger("1.0", i));
    EXPECT_TRUE(FreeFormatReader::parseInteger("-17", i));
    EXPECT_EQ(i, -17);
}

TEST(FreeFormat, NullItemsRepeatsSlashAndBadItems) {
    std::istringstream in(",2,,4\n2*7 9\n1 / 5\nx\n");
    FreeFormatReader r(in);
    int a = -1, b = -1, c = -1, d = -1;
    ASSERT_EQ(r.read({&a, &b, &c, &d}), FreeFormatReader::Status::Ok);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(d, 4);
    double x = 0, y = 0, z = 0;
    ASSERT_EQ(r.read({&x, &y, &z}), FreeFormatReader::Status::Ok);
    EXPECT_EQ(x + y + z, 23.0);
    int e = -1, f = -1;
    ASSERT_EQ(r.read({&e, &f}), FreeFormatReader::Status::Ok);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(f, -1) << "a slash ends the read";
    EXPECT_EQ(r.read({&e}), FreeFormatReader::Status::BadItem);
    EXPECT_EQ(r.recordNumber(), 4);
}

TEST(FreeFormat, WholeRecordsKeepTheirBlanksAndDropTheCarriageReturn) {
    std::istringstream in("Title one   \r\nlast without end");
    FreeFormatReader r(in);
    std::string rec;
    ASSERT_TRUE(r.readRecord(rec));
    EXPECT_EQ(rec, "Title one   ");
    ASSERT_TRUE(r.readRecord(rec));
    EXPECT_EQ(rec, "last without end");
    EXPECT_FALSE(r.readRecord(rec));
}

// A record past the length limit is refused, not read into memory whole: a
// whole-record read returns false with recordTooLong(), an item read BadItem,
// and the record is counted so a message can name it.
TEST(FreeFormat, OverlongRecordIsRefused) {
    const std::size_t limit = FreeFormatReader::MaxRecordLength;
    std::istringstream atLimit("1\n" + std::string(limit, 'x') + "\n2\n");
    FreeFormatReader r(atLimit);
    std::string rec;
    int a = 0;
    ASSERT_EQ(r.read({&a}), FreeFormatReader::Status::Ok);
    ASSERT_TRUE(r.readRecord(rec));
    EXPECT_EQ(rec.size(), limit);
    ASSERT_EQ(r.read({&a}), FreeFormatReader::Status::Ok);
    EXPECT_EQ(a, 2);

    std::istringstream pastLimit(std::string(limit + 1, '7'));
    FreeFormatReader whole(pastLimit);
    EXPECT_FALSE(whole.readRecord(rec));
    EXPECT_TRUE(whole.recordTooLong());
    EXPECT_EQ(whole.recordNumber(), 1);
    EXPECT_FALSE(whole.readRecord(rec)) << "nothing is read after it";

    std::istringstream items("1\n" + std::string(limit + 1, '0'));
    FreeFormatReader item(items);
    ASSERT_EQ(item.read({&a}), FreeFormatReader::Status::Ok);
    EXPECT_EQ(item.read({&a}), FreeFormatReader::Status::BadItem);
    EXPECT_EQ(item.recordNumber(), 2);
}

// A folder opens as a stream, and its buffer throws at the first read: the
// reader says the record is not there and keeps the system's reason, so no
// exception leaves any reader of the program.
TEST(FreeFormat, AReadTheSystemRefusesEndsTheReadingWithItsReason) {
    std::ifstream folder(std::filesystem::temp_directory_path(), std::ios::binary);
    ASSERT_TRUE(folder.is_open()) << "a folder no longer opens as a stream here";
    FreeFormatReader whole(folder);
    std::string rec;
    EXPECT_FALSE(whole.readRecord(rec));
    EXPECT_EQ(whole.readError(), EISDIR);
    EXPECT_FALSE(whole.recordTooLong());
    EXPECT_FALSE(whole.readRecord(rec)) << "nothing is read after it";

    std::ifstream again(std::filesystem::temp_directory_path(), std::ios::binary);
    FreeFormatReader items(again);
    int a = 0;
    EXPECT_EQ(items.read({&a}), FreeFormatReader::Status::BadItem);
    EXPECT_EQ(items.readError(), EISDIR);

    std::istringstream text("1\n");
    FreeFormatReader plain(text);
    EXPECT_EQ(plain.read({&a}), FreeFormatReader::Status::Ok);
    EXPECT_EQ(plain.read({&a}), FreeFormatReader::Status::EndOfFile);
    EXPECT_EQ(plain.readError(), 0) << "the end of a file is no error";
}

// The data files' readers: every failure reaches the reader's handler with
// the record it names (the record missing, the record that cannot be read,
// and the system's error number), and the read goes no further. Items that a
// record holds too few of are read on from the next records; a read that
// fails there names the record it began on, and the one it failed on.
class ThrowingRecordReader : public textio::RecordReader {
  public:
    using RecordReader::RecordReader;
    struct Failure {
        std::string kind;
        int record = 0;
        int error = 0;
        int ranOnTo = 0;
    };

  private:
    [[noreturn]] void unreadable(int record, int error, int ranOnTo) override {
        throw Failure{"unreadable", record, error, ranOnTo};
    }
    [[noreturn]] void endOfFile(int record) override { throw Failure{"end", record, 0, 0}; }
};

TEST(RecordReader, EachFailureNamesItsRecord) {
    const std::string tooLong(FreeFormatReader::MaxRecordLength + 1, '7');
    struct Case {
        const char* what;
        std::string text;
        bool items;  // read items (else whole records) until a failure
        const char* kind;
        int record;
        int ranOnTo = 0;
    };
    const Case cases[] = {
        {"an empty file: record 1 is missing", "", false, "end", 1},
        {"items run past the last record", "1 2\n3\n", true, "end", 3},
        {"an item that is not a number, in record 2", "1 2\n3 x\n", true, "unreadable", 2},
        {"a record too long counts as read", "1\n" + tooLong, false, "unreadable", 2},
        {"items in a record too long", "1\n" + tooLong, true, "unreadable", 2},
        {"record 2 holds one item of two: the read fails on record 4", "1 2\n3\n\nx\n", true,
         "unreadable", 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.text);
        ThrowingRecordReader reader(in);
        try {
            for (int i = 0; i < 10; ++i) {
                int a = 0, b = 0;
                if (c.items)
                    reader.items({&a, &b});
                else
                    reader.record();
            }
            ADD_FAILURE() << "no failure";
        } catch (const ThrowingRecordReader::Failure& failure) {
            EXPECT_EQ(failure.kind, c.kind);
            EXPECT_EQ(failure.record, c.record);
            EXPECT_EQ(failure.error, 0);
            EXPECT_EQ(failure.ranOnTo, c.ranOnTo);
        }
    }
    // A record the system refuses to read is not taken: it is the next one.
    std::ifstream folder(std::filesystem::temp_directory_path(), std::ios::binary);
    ThrowingRecordReader refused(folder);
    try {
        refused.record();
        ADD_FAILURE() << "no failure";
    } catch (const ThrowingRecordReader::Failure& failure) {
        EXPECT_EQ(failure.kind, "unreadable");
        EXPECT_EQ(failure.record, 1);
        EXPECT_EQ(failure.error, EISDIR);
    }
}

TEST(HostPath, WrittenNamesBecomeHostPaths) {
    EXPECT_EQ(textio::hostPath("Tools\\nivra_Bayes_Out.txt   "), "Tools/nivra_Bayes_Out.txt");
    EXPECT_EQ(textio::hostPath("/home/u/site.nvd"), "/home/u/site.nvd");
    EXPECT_EQ(textio::hostPath("C:\\data\\a b.nvd"), "C:/data/a b.nvd");
    EXPECT_EQ(textio::hostPath("    "), "");
    EXPECT_EQ(textio::padTo("ab", 4), "ab  ");
    EXPECT_EQ(textio::padTo("abcdef", 4), "abcd");
}

}  // namespace
