#pragma once
// The host's own window on the offscreen platform with the real plug-in and the menu file its
// launcher installs: menus are chosen as a teacher clicks them, modals answered from a queue.
// Used by the window tests and the program that makes the pictures of a teacher's day.
#include "platform/drafteon/DrawingWindow.h"
#include "platform/drafteon/MainFrame.h"
#include "platform/host/DnHost.h"
#include "platform/host/DnRxServices.h"
#include "platform/ui/DqModal.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <memory>
#include <string>
#include <vector>

struct MenuItem {
    QString title, label, command;
};

// The items of a menu file, in file order; empty when it cannot be read.
inline std::vector<MenuItem> ReadMenuItems(const QString& path) {
    std::vector<MenuItem> items;
    QFile file(path);
    std::vector<DnHostMenu> menus;
    if (!file.open(QIODevice::ReadOnly) || !dnHostParseMenu(file.readAll(), &menus, nullptr))
        return items;
    for (const DnHostMenu& menu : menus)
        for (const auto& [label, command] : menu.items)
            if (!command.isEmpty())
                items.push_back({menu.title, label, command});
    return items;
}

class HostWindow {
public:
    // The host runs with headless modals: one without a queued answer takes its default.
    bool open(const QString& menuFile, QString* error) {
        DnHostOptions options;
        options.headless = true;
        if (!DnHost::init(options)) {
            *error = "the host does not start";
            return false;
        }
        mFrame = std::make_unique<MainFrame>(false);
        DnHost::setMainFrame(mFrame.get());
        mWindow = std::make_unique<DrawingWindow>(mFrame.get());
        mFrame->resize(1280, 800);
        mFrame->show();
        return mWindow->loadMenuFile(menuFile, error);
    }
    bool loadPlugin(const std::string& module, QString* error) {
        std::string why;
        mPlugin = module;
        if (DnHost::loadPlugin(module, &why))
            return true;
        *error = QString::fromStdString(why);
        return false;
    }
    // The plug-in goes first: its panel is docked in the frame.
    void close() {
        if (!mPlugin.empty())
            DnHost::unloadPlugin(mPlugin);
        mWindow.reset();
        DnHost::setMainFrame(nullptr);
        mFrame.reset();
        DnHost::shutdown();
    }
    ~HostWindow() {
        if (mFrame)
            close();
    }

    // A menu by its title as the menu file writes it: the plug-in's 文件 is the host's 文件(&F).
    QAction* menuItem(const QString& title, const QString& label) const {
        static const QRegularExpression kMark("\\(&.\\)$");
        for (QAction* top : mFrame->menuBar()->actions())
            if (top->menu() && QString(top->text()).remove(kMark) == title)
                for (QAction* item : top->menu()->actions())
                    if (item->text() == label)
                        return item;
        return nullptr;
    }
    // Clicks the item and lets the host run what it typed; false when there is no such item.
    bool choose(const QString& title, const QString& label) {
        QAction* item = menuItem(title, label);
        if (!item)
            return false;
        item->trigger();
        DnHost::runPending();
        QCoreApplication::processEvents();
        return true;
    }
    static bool isCommand(const QString& name) {
        auto* stack = static_cast<DnEdCommandStack*>(dnrxSysRegistry()->at(DNED_COMMAND_STACK));
        return stack && stack->hasCommand(name.toUtf8().constData());
    }

    MainFrame* frame() const { return mFrame.get(); }
    DrawingWindow* window() const { return mWindow.get(); }

private:
    std::unique_ptr<MainFrame> mFrame;
    std::unique_ptr<DrawingWindow> mWindow;
    std::string mPlugin;
};
