#pragma once
// A sample drawing with several layers open as the current sample, its rule file
// being edited: the ground of the commands that make score items.
#include "command_host_fixture.h"
#include "rules/RuleTrees.h"

#include "platform/db/DnDbEntity.h"
#include "platform/db/DnDbObject.h"
#include "rules/DbHelp.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"

#include <cstdio>

class ItemDrawingTest : public CommandHostTest {
protected:
    void SetUp() override {
        CommandHostTest::SetUp();
        context->rules()->clearSamples();
        path = (folder / "plan.dxf").string();
        fs::copy_file(fs::path(ORV_COMMANDS_DATA) / "items.dxf", path,
                      fs::copy_options::overwrite_existing);
        sample = addSample(path);
        ASSERT_TRUE(sample->createRuleFile("R", "张三", Day()));
        ASSERT_TRUE(openDrawing(path));
        context->setWorkState(WorkStateRuleEditing);
    }
    // The model-space entities of a layer, in model-space order.
    std::vector<DnDbObjectId> onLayer(const char* layer) {
        DbSampleHelp drawing;
        std::vector<DnDbObjectId> ids;
        EXPECT_TRUE(drawing.attachCurrentDocument());
        drawing.collectByLayer(layer, ids);
        return ids;
    }
    // An entity's handle as a script types it.
    static std::string Handle(const DnDbObjectId& id) {
        DnDbEntity* entity = nullptr;
        if (dnOpenObject(entity, id, DnDb::kForRead) != Dn::eOk)
            return "";
        char text[32];
        std::snprintf(text, sizeof text, "%llX",
                      static_cast<unsigned long long>(entity->handle().value()));
        entity->close();
        return text;
    }
    // The handles of an item's objects, in object order.
    static std::vector<std::string> ObjectHandles(VkScoreRule* item) {
        std::vector<std::string> handles;
        for (VkScoreObjectRule* object : item->objectRules()) {
            char text[32];
            std::snprintf(text, sizeof text, "%llX",
                          static_cast<unsigned long long>(object->handle().value()));
            handles.push_back(text);
        }
        return handles;
    }
    VkScoreRule* lastItem() {
        return sample->scoreRules().empty() ? nullptr : sample->scoreRules().back();
    }
    static bool Shows(const std::string& transcript, const std::string& text) {
        return transcript.find(Message(text)) != std::string::npos;
    }

    std::string path;
    VkScoreSampleRule* sample = nullptr;
};
