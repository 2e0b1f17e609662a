/*
 * Keeps the layer categories of each discipline and stores them on two levels: a discipline's
 * section lists category names, and each name leads to a section listing its layers. Because
 * categories become sections beside those of the other settings classes, names are checked against
 * the reserved ones when added, saved and loaded. The refusal methods give the message to show,
 * and addCategory and addLayer use the same checks before changing anything. A load that ends with
 * no category at all falls back to the defaults.
 */
#include "core/OptionsRuleFromLayerSetting.h"

#include "core/ScoreUtils.h"

#include <cstring>
#include <new>

namespace {

// The order matters: resetDefaults puts its categories into entry 0, "建筑". The names also serve as
// section names, which is why isReservedCategoryName refuses them for categories.
const char* const kDisciplineNames[OptionsRuleFromLayerSetting::kDisciplineCount] = {"建筑", "机械",
                                                                                     "通用"};

// Sections that belong to the other settings classes.
const char* const kOtherSections[] = {"匹配设置", "符号表", "图形元素", "术语设置",
                                      "系统变量", "路径",   "向导设置", "CAD启动版本"};

// A line "name=name" read back as its name: the text before the last "=", the
// whole line when it has none or only a leading one.
HrString NameOfLine(const HrString& line) {
    int equals = line.reverseFind('=');
    if (equals <= 0)
        return line;
    return line.mid(0, equals - 1);
}

LayerCategory* NewCategory(const HrString& name) {
    // Gives null instead of throwing when the object cannot be allocated, so each caller tests the
    // result. The caller owns the pointer and hands it to a discipline's list of unique_ptr.
    auto* category = new (std::nothrow) LayerCategory();
    if (category)
        category->name = name;
    return category;
}

} // namespace

OptionsRuleFromLayerSetting::OptionsRuleFromLayerSetting() {
    for (int i = 0; i < kDisciplineCount; ++i)
        mDisciplines[i].name = kDisciplineNames[i];
}

// Letter case is ignored, so "cad启动版本" is reserved just like "CAD启动版本". An empty name counts as
// reserved too, which keeps save and load from using it as a section.
bool OptionsRuleFromLayerSetting::isReservedCategoryName(const HrString& name) {
    if (name.isEmpty())
        return true;
    for (const char* section : kOtherSections)
        if (CompareTextNoCase(section, name.text()) == 0)
            return true;
    for (const char* discipline : kDisciplineNames)
        if (CompareTextNoCase(discipline, name.text()) == 0)
            return true;
    return false;
}

LayerDiscipline* OptionsRuleFromLayerSetting::findDiscipline(const HrString& name) {
    for (LayerDiscipline& discipline : mDisciplines)
        if (IsSameString(discipline.name, name))
            return &discipline;
    return nullptr;
}

// The result points into a category that the discipline owns. It survives further categories being
// added, since each is a separate heap object, but not resetDefaults or assign, which destroy the
// categories.
ScoreStringArray* OptionsRuleFromLayerSetting::findLayerCategory(const HrString& discipline,
                                                                 const HrString& category) {
    LayerDiscipline* found = findDiscipline(discipline);
    if (!found)
        return nullptr;
    for (auto& entry : found->categories)
        if (entry && IsSameString(entry->name, category))
            return &entry->layers;
    return nullptr;
}

const char* OptionsRuleFromLayerSetting::categoryRefusal(const HrString& category) const {
    if (category.isEmpty())
        return "评分项类别不能为空，请重新输入！";
    // A category name is written as a key and also as a section header in square brackets. The key
    // check does not cover "]", which would end the header early, so it is tested separately.
    if (!isStorableKey(category) || std::strchr(category.text(), ']'))
        return "评分项类别不能含有“=”或“]”，也不能以“;”“#”“[”开头，请重新输入！";
    if (isReservedCategoryName(category))
        return "评分项类别与设置项同名，请重新输入！";
    // Categories of one name share a section: a spelling that differs only in
    // letter case would silently share it too.
    for (const LayerDiscipline& discipline : mDisciplines)
        for (const auto& entry : discipline.categories)
            if (entry && !IsSameString(entry->name, category) &&
                CompareTextNoCase(entry->name.text(), category.text()) == 0)
                return "已有仅大小写不同的同名评分项类别，请重新输入！";
    // A name spelled exactly like an existing category passes, because two disciplines may hold
    // the same one. Repeats within one discipline are caught by addCategory.
    return nullptr;
}

const char* OptionsRuleFromLayerSetting::layerRefusal(const HrString& layer,
                                                      const ScoreStringArray& layers) {
    if (layer.isEmpty())
        return "图层名不能为空，请重新输入！";
    if (!isStorableKey(layer))
        return "图层名不能含有“=”，也不能以“;”“#”“[”开头，请重新输入！";
    // Layers are keys of one section, where "Wall" and "WALL" would be the same key. A "]" is
    // allowed here, since a layer name never becomes a section header.
    for (int i = 0; i < layers.count(); ++i)
        if (CompareTextNoCase(layers.getAt(i).text(), layer.text()) == 0)
            return "该类别中已有同名图层（不区分大小写），请重新输入！";
    return nullptr;
}

bool OptionsRuleFromLayerSetting::addCategory(const HrString& category,
                                              const HrString& discipline) {
    LayerDiscipline* found = findDiscipline(discipline);
    if (!found || categoryRefusal(category))
        return false;
    for (const auto& entry : found->categories)
        if (entry && IsSameString(entry->name, category))
            return false;
    LayerCategory* entry = NewCategory(category);
    if (!entry)
        return false;
    found->categories.emplace_back(entry);
    return true;
}

bool OptionsRuleFromLayerSetting::addLayer(const HrString& layer, const HrString& category,
                                           const HrString& discipline) {
    ScoreStringArray* layers = findLayerCategory(discipline, category);
    if (!layers || layerRefusal(layer, *layers))
        return false;
    // A negative result from add is taken as failure.
    return layers->add(layer) >= 0;
}

void OptionsRuleFromLayerSetting::removeLayer(const HrString& layer, const HrString& category,
                                              const HrString& discipline) {
    LayerDiscipline* found = findDiscipline(discipline);
    if (!found)
        return;
    for (auto& entry : found->categories) {
        if (!entry || !IsSameString(entry->name, category))
            continue;
        // Runs from the end because removeAt moves the later entries down. With equal layers at 1
        // and 2, removing 2 first leaves 1 in place; a forward loop would step over the second
        // one.
        for (int i = entry->layers.count() - 1; i >= 0; --i)
            if (IsSameString(entry->layers.getAt(i), layer))
                entry->layers.removeAt(i);
    }
}

bool OptionsRuleFromLayerSetting::save() {
    if (!OptionsBase::save())
        return false;
    for (LayerDiscipline& discipline : mDisciplines) {
        // The old list is cleared first, so that entries no longer held in memory do not stay in
        // the section.
        if (!selectSection(discipline.name) || !clearSection()) {
            closeFile();
            return false;
        }
        for (auto& category : discipline.categories) {
            // a reserved name would overwrite another section: never written
            if (!category || isReservedCategoryName(category->name))
                continue;
            // The discipline's section is selected again for each category, because the previous
            // round left a category's section selected. The name is then listed there as name=name
            // before its own section is cleared and filled.
            bool ok = selectSection(discipline.name) &&
                      writeString(category->name, category->name) &&
                      selectSection(category->name) && clearSection();
            for (int i = 0; ok && i < category->layers.count(); ++i) {
                HrString layer = category->layers.getAt(i);
                if (!layer.isEmpty())
                    ok = writeString(layer, layer);
            }
            if (!ok) {
                closeFile();
                return false;
            }
        }
    }
    closeFile();
    return true;
}

bool OptionsRuleFromLayerSetting::load() {
    if (!OptionsBase::load())
        return false;
    // A missing or refused section loses only what it would have held.
    bool complete = true;
    for (LayerDiscipline& discipline : mDisciplines) {
        ScoreStringArray lines;
        // All lines are taken into memory before any category is read, since reading a category
        // selects another section.
        if (!selectSection(discipline.name) || !readSectionLines(lines)) {
            complete = false;
            continue;
        }
        for (int i = 0; i < lines.count(); ++i) {
            HrString line = lines.getAt(i);
            if (line.isEmpty())
                continue;
            HrString name = NameOfLine(line);
            ScoreStringArray layers;
            // The reserved test has to come before the section is selected. A line "路径=路径" would
            // otherwise read the keys of the path settings as layers of a category.
            if (isReservedCategoryName(name) || !selectSection(name) || !readSectionLines(layers)) {
                complete = false;
                continue;
            }
            LayerCategory* category = NewCategory(name);
            if (!category) {
                complete = false;
                continue;
            }
            for (int k = 0; k < layers.count(); ++k) {
                HrString layer = layers.getAt(k);
                if (!layer.isEmpty())
                    category->layers.add(NameOfLine(layer));
            }
            discipline.categories.emplace_back(category);
        }
    }
    closeFile();
    // The defaults also come in when the file was read without trouble but lists no category.
    bool anyCategory = false;
    for (const LayerDiscipline& discipline : mDisciplines)
        anyCategory = anyCategory || !discipline.categories.empty();
    if (!anyCategory)
        resetDefaults();
    if (!complete)
        markModified();
    return complete;
}

// Empties all three disciplines but fills only the first. If an allocation fails, the categories
// added up to then remain.
void OptionsRuleFromLayerSetting::resetDefaults() {
    for (LayerDiscipline& discipline : mDisciplines)
        discipline.categories.clear();
    struct Default {
        const char* category;
        std::initializer_list<const char*> layers;
    };
    const Default defaults[] = {
        {"门窗", {"门", "窗", "门窗"}},
        {"墙", {"墙", "墙体"}},
        {"图框", {"图框"}},
    };
    for (const Default& d : defaults) {
        LayerCategory* category = NewCategory(d.category);
        if (!category)
            return;
        for (const char* layer : d.layers)
            category->layers.add(layer);
        mDisciplines[0].categories.emplace_back(category);
    }
}

void OptionsRuleFromLayerSetting::assign(const OptionsRuleFromLayerSetting& other) {
    // Copying onto itself must stop here: the clear below would destroy the categories before they
    // could be copied.
    if (this == &other)
        return;
    assignBase(other);
    for (int i = 0; i < kDisciplineCount; ++i) {
        mDisciplines[i].name = other.mDisciplines[i].name;
        mDisciplines[i].categories.clear();
        for (const auto& source : other.mDisciplines[i].categories) {
            if (!source)
                continue;
            // The lists hold unique_ptr and cannot be copied as they are, so each category is
            // rebuilt with its own layers and the two objects share nothing. One that cannot be
            // allocated is left out, and the rest are still copied.
            LayerCategory* copy = NewCategory(source->name);
            if (!copy)
                continue;
            copy->layers.copyFrom(source->layers);
            mDisciplines[i].categories.emplace_back(copy);
        }
    }
}
