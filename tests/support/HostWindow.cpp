/*
 * Shows the plug-in's editor in a window, pumps messages to let it settle, and takes it down in
 * the reverse order.
 */
#include "tests/support/HostWindow.h"

HostWindow::HostWindow (juce::AudioProcessor& plugin, int settleMilliseconds)
    : editor (plugin.createEditorIfNeeded())
{
    if (editor == nullptr)
        return;

    window.setContentNonOwned (editor.get(), true);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMilliseconds);
}

HostWindow::~HostWindow()
{
    close();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

void HostWindow::close()
{
    // The window lets go of the editor before the editor is destroyed, so it never holds a dead
    // view.
    window.clearContentComponent();
    editor.reset();
}
