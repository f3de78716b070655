#pragma once
// Hidden stand-ins for the windows other parts of the application build. Each is a real window
// of its own, created in the start-up order and never shown until its part replaces it.

#include <QDialog>
#include <QWidget>

#include "main/WindowInterfaces.h"

namespace deskmate::main {

class PlaceholderImageWindow final : public QWidget, public ImageWindow {
public:
    explicit PlaceholderImageWindow(QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    bool HasUnsavedImage() const override { return m_unsaved; }
    void SkipSaveQuestion() override { m_unsaved = false; }
    void SetFilePath(const QString& folder) override { m_filePath = folder; }
    void SetScanOptions(int resolution, bool headerFooter) override {
        m_resolution = resolution;
        m_headerFooter = headerFooter;
    }
    std::vector<MonitorEntry> RefreshMonitors() override;
    std::vector<MonitorEntry> Monitors() const override { return m_monitors; }

    // For tests of the rules that depend on an unsaved image.
    void SetUnsaved(bool unsaved) { m_unsaved = unsaved; }
    QString FilePath() const { return m_filePath; }
    int Resolution() const { return m_resolution; }
    bool HeaderFooter() const { return m_headerFooter; }

private:
    bool m_unsaved = false;
    QString m_filePath;
    int m_resolution = 0;
    bool m_headerFooter = false;
    std::vector<MonitorEntry> m_monitors;
};

class PlaceholderDesigner final : public QWidget, public DesignerWindow {
public:
    explicit PlaceholderDesigner(QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    bool CloseQuery() override { return m_allowClose; }
    void SetAllowClose(bool allow) { m_allowClose = allow; }

private:
    bool m_allowClose = true;
};

class PlaceholderMarkerManager final : public QObject, public MarkerManager {
public:
    explicit PlaceholderMarkerManager(QObject* parent = nullptr) : QObject(parent) {}
    void ShowMarkers(bool show, const QColor& colour) override {
        m_shown = show;
        m_colour = colour;
    }
    void RaiseMarkers() override {}
    bool Shown() const { return m_shown; }
    QColor Colour() const { return m_colour; }

private:
    bool m_shown = false;
    QColor m_colour;
};

class PlaceholderControlPanel final : public QDialog, public ControlPanel {
public:
    PlaceholderControlPanel(const QString& name, QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    void ShowModal() override { ++m_shownCount; }
    void ColourIndicator(int value) override { m_colour = value; }
    void DensityIndicator(int value) override { m_density = value; }
    void ColourAllowed(bool allowed) override { m_colourAllowed = allowed; }
    void ShowPage(int current, int, bool) override { m_page = current; }

    int ShownCount() const { return m_shownCount; }
    int Colour() const { return m_colour; }
    bool ColourIsAllowed() const { return m_colourAllowed; }

private:
    int m_shownCount = 0;
    int m_colour = -1;
    int m_density = -1;
    bool m_colourAllowed = true;
    int m_page = 0;
};

// A plain hidden window for the full-screen window, the PDF progress dialog and the designer's
// text dialog.
class PlaceholderWindow final : public QWidget {
public:
    explicit PlaceholderWindow(const QString& name, QWidget* parent = nullptr);
};

}  // namespace deskmate::main
