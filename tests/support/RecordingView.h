// A view for tests of code that shows the model: it answers every alert
// (with the default button unless the test chose another) and keeps what it
// was shown, counts the changes it is told of, and runs a test's actions as
// its event loop.
#pragma once

#include "platform/toolbox/View.h"

#include <functional>
#include <memory>
#include <vector>

class RecordingView : public toolbox::View {
  public:
    std::function<void(toolbox::Model&)> loop;
    std::vector<toolbox::AlertInfo> alerts;
    DialogItemIndex answer = 0; // 0: the default button
    int changes = 0;

    void RunEventLoop(toolbox::Model& model) override {
        if (loop)
            loop(model);
    }
    DialogItemIndex RunAlert(toolbox::Model&, const toolbox::AlertInfo& alert) override {
        alerts.push_back(alert);
        return answer != 0 ? answer : alert.defaultButton;
    }
    void Changed(toolbox::Model&) override { ++changes; }
};

// Installs a RecordingView and answers it. The toolbox owns it: it lasts
// until the toolbox is reset or given another view.
inline RecordingView& InstallRecordingView() {
    auto view = std::make_unique<RecordingView>();
    RecordingView& recording = *view;
    toolbox::SetToolboxView(std::move(view));
    return recording;
}
