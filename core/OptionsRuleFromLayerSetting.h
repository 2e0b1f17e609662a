#pragma once
// Layer categories of the three disciplines "建筑", "机械", "通用": a section per
// discipline listing its categories, and a section per category listing its
// layers. Categories of the same name in two disciplines share one section.
#include "core/OptionsBase.h"
#include "core/ScoreStringArray.h"

#include <memory>
#include <vector>

struct LayerCategory {
    HrString name;
    ScoreStringArray layers;
};

struct LayerDiscipline {
    HrString name;
    std::vector<std::unique_ptr<LayerCategory>> categories;
};

class OptionsRuleFromLayerSetting : public OptionsBase {
public:
    static constexpr int kDisciplineCount = 3;

    OptionsRuleFromLayerSetting();

    bool save() override;
    bool load() override;
    void resetDefaults() override;
    void assign(const OptionsRuleFromLayerSetting& other);

    LayerDiscipline* disciplines() { return mDisciplines; }
    const LayerDiscipline* disciplines() const { return mDisciplines; }
    LayerDiscipline* findDiscipline(const HrString& name);
    ScoreStringArray* findLayerCategory(const HrString& discipline, const HrString& category);
    // Refused (false) for a name that categoryRefusal refuses, or that the
    // discipline holds already.
    bool addCategory(const HrString& category, const HrString& discipline);
    // Refused (false) for a name that layerRefusal refuses in that category.
    bool addLayer(const HrString& layer, const HrString& category, const HrString& discipline);
    // Why a name cannot be added (the message to show), or null when it can: empty,
    // not storable in the settings file, another section's name, or differing only in
    // letter case from a category or from a layer of the same category.
    const char* categoryRefusal(const HrString& category) const;
    static const char* layerRefusal(const HrString& layer, const ScoreStringArray& layers);
    void removeLayer(const HrString& layer, const HrString& category, const HrString& discipline);

    static bool isReservedCategoryName(const HrString& name);

private:
    LayerDiscipline mDisciplines[kDisciplineCount];
};
