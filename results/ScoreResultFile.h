#pragma once
// The CSV result tables: the total table (one row per exam paper) and the detail table of
// one paper (one row per detail item), each ending with key blocks (a key line, then its
// value line) that name the sample, the rule file and the table version. Files are UTF-8
// with a byte-order mark and CR LF line ends; the reader takes either line end, with or
// without the mark. Cells follow CsvText.h.
#include "core/HrString.h"
#include "core/ScoreStringArray.h"

class BufferedFileWriter;
class CScorePaperData;
class CScoreResultData;

inline constexpr int ResultTableVersion = 1;

class ScoreResultFile {
public:
    ScoreResultFile() = default;
    virtual ~ScoreResultFile() = default;
    ScoreResultFile(const ScoreResultFile&) = delete;
    ScoreResultFile& operator=(const ScoreResultFile&) = delete;

    virtual bool read(const HrString& path);
    virtual bool write(const HrString& path);

    // The header line as written (cells already encoded); false for an empty text.
    bool setHeader(const HrString& line);
    bool header(HrString& out) const;
    bool setSampleName(const HrString& value);
    bool setRuleName(const HrString& value);
    bool setPaperName(const HrString& value);
    bool sampleName(HrString& out) const;
    bool ruleName(HrString& out) const;
    // The path of the paper a detail table was written for.
    bool paperName(HrString& out) const;
    bool setVersion(int version);
    bool version(int& out) const;
    bool setCurrentScore(float score);
    bool setFullScore(float score);

    // Data records as written or read (encoded cells, without line end).
    const ScoreStringArray& lines() const { return mLines; }

protected:
    // The data records, each followed by its line end.
    virtual void writeRows(BufferedFileWriter& out) const;

    ScoreStringArray mLines;
    HrString mHeader;
    HrString mSampleText, mRuleText, mVersionText, mPaperText, mCurrentScoreText, mFullScoreText;
    bool mIsTotal = true;

private:
    // While writing each key text holds its whole block; after reading, the value.
    HrString* keyValue(int key);
};

class TotalScoreResultFile : public ScoreResultFile {
public:
    TotalScoreResultFile();
    bool read(const HrString& path) override;
    bool write(const HrString& path) override;
    bool fillFromResult(const CScoreResultData* result);
    bool applyToResult(CScoreResultData* result) const;
};

class SingleScoreResultFile : public ScoreResultFile {
public:
    bool read(const HrString& path) override;
    bool write(const HrString& path) override;
    bool fillFromPaper(const CScorePaperData* paper);
    // As fillFromPaper, but the records are made from the paper while the file is written,
    // one at a time; the paper must stay as it is until then.
    bool streamFromPaper(const CScorePaperData* paper);

protected:
    void writeRows(BufferedFileWriter& out) const override;

private:
    const CScorePaperData* mPaper = nullptr;
};
