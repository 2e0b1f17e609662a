#pragma once
// The score-item dialog tests: the application context with a current sample read from
// "data/item_sample.dxf" (see make_item_sample.py), score items made on it, and dialogs
// answered by "@" lines as the host's script mode answers them.
#include "rules/RuleTrees.h"
#include "tests/dialogs/dialog_fixture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ScoreAppContext.h"
#include "core/ScoreLayout.h"
#include "rules/DbHelp.h"
#include "rules/ScoreTopology.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"
#include "tests/ScratchFolder.h"

namespace itemtest {

class ItemDialogTest : public dialogtest::DialogTest {
public:
    void SetUp() override {
        dialogtest::DialogTest::SetUp();
        static const ScratchFolder home("orv_item_dialogs");
        setenv("XDG_DATA_HOME", home.path.c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.path.c_str(), 1);
        setenv("DRAFTEON_REGISTRY_DIR", home.path.c_str(), 1);
        ASSERT_TRUE(ScoreAppContext::create());
        context = ScoreAppContext::get();
        *context->layout() = ScoreLayout();
        folder = std::make_unique<ScratchFolder>("orv_item_sample");
        openSample(folder->path + "/item_sample.dxf");
    }
    void TearDown() override {
        ScoreAppContext::destroy();
        drawing.reset();
        folder.reset();
        dialogtest::DialogTest::TearDown();
    }
    // A copy of the sample drawing at path, read into a side database, current.
    void openSample(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(std::string(ORV_TEST_DATA_DIR) + "/item_sample.dxf", path,
                                   std::filesystem::copy_options::overwrite_existing);
        sample = new VkScoreSampleRule(HrString(path.c_str()));
        ASSERT_GE(context->rules()->addSample(sample), 0);
        context->rules()->setCurrentSampleIndex(context->rules()->sampleCount() - 1);
        drawing = std::make_unique<DbSampleHelp>();
        ASSERT_TRUE(drawing->readDrawing(HrString(path.c_str())));
    }
    // A graphic item of the entities on a layer of the sample drawing.
    VkScoreRule* addGraphic(const char* name, const char* layer, double score) {
        std::vector<DnDbObjectId> ids;
        EXPECT_TRUE(drawing->collectByLayer(HrString(layer), ids));
        EXPECT_TRUE(sample->appendEntityRuleFromIds(ids, HrString(name), score)) << name;
        return sample->findScoreRule(HrString(name));
    }
    // An item of a type without entities.
    VkScoreRule* addItem(const char* name, int type, double score) {
        EXPECT_TRUE(sample->appendSubjectiveRule(HrString(name), score)) << name;
        VkScoreRule* item = sample->findScoreRule(HrString(name));
        if (item)
            item->setItemType(type);
        return item;
    }
    // Turns the relation between two graphic items on.
    void relate(const char* a, const char* b) {
        ScoreTopoBase* relation = sample->keyTopologyMap()->findRelation(HrString(a), HrString(b));
        ASSERT_NE(relation, nullptr);
        relation->setRemoved(false);
    }
    // Answers the next dialogs with these lines and runs the dialog.
    int run(QDialog* dialog, std::initializer_list<const char*> lines) {
        transcript.clear();
        script(lines);
        return DqModal::exec(dialog);
    }
    int messages(const QString& text) const {
        int n = 0;
        for (const QString& line : transcript)
            n += line.startsWith("Message") && line.contains(text);
        return n;
    }

    ScoreAppContext* context = nullptr;
    VkScoreSampleRule* sample = nullptr;
    std::unique_ptr<DbSampleHelp> drawing;
    std::unique_ptr<ScratchFolder> folder;
};

} // namespace itemtest
