#pragma once

#include "criteria.h"
#include "screeningresult.h"
#include "sensorreadings.h"
#include "visionscreeninguploader.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

class AppConfig;
class BoxQueue;
class MPPVirVi2Vo;
class PageNavigator;
class ProgressJob;
class QTimer;
class QWidget;
class VideoRecorder;
class ViewfinderOverlay;
namespace Ui {
class MainDialog;
}

// The screening road from the camera page to the result page: the camera pipeline (made on the
// first visit), the preview, the sensor read-outs and the focus overlay, the automatic capture,
// the strobe-synchronised recording with the viewfinder picture for the report, the upload and
// its progress dialog, the one ScreeningResult made from the server's answer, the result page and
// the history record, and the hidden ISP fields of the camera page.
//
// It gets the form, the settings, the navigator and what it needs of the window (Window); it
// hands back by signal: the upload's hold on the idle power-off, and each saved result (the window
// mails it). MainDialog forwards the sensor snapshots. The upload is a ProgressJob: its progress box,
// the question a touch on the box or the return button brings up, and its end.
class ScreeningPage : public QObject
{
    Q_OBJECT
    friend class MainDialogTestAccess;

public:
    // What the page takes from the window.
    struct Window
    {
        // Parent of the page's keypads and the upload's progress box; see-through over the
        // video layer while the camera page shows.
        QWidget *widget = nullptr;
        // The info-input page's entries: the person of the camera page and of the result.
        std::function<ScreeningPerson()> person;
        // Whether the Wi-Fi link is up, asked when a recording has ended.
        std::function<bool()> networkConnected;
        // The window's boxes, where every box of the page waits its turn (required).
        BoxQueue *boxes = nullptr;
    };

    // The form, the settings and the navigator are not owned; all outlive the page.
    ScreeningPage(Ui::MainDialog *ui, AppConfig &config, PageNavigator *navigator, Window window,
                  QObject *parent = nullptr);
    // Cancels a running recording, stops and deletes the camera pipeline, switches the LEDs off.
    ~ScreeningPage() override;

    // ---- camera page ----
    // Every visit: the see-through page, the name, the controls, and the preview 500 ms later if
    // the page still shows then. The first visit makes the pipeline; false when that fails (the
    // error was shown and the info-input page is current).
    bool prepareCameraPage();
    // Another page comes: the window is opaque again.
    void leaveCameraPage();
    void startCameraPreview();
    void stopCameraPreview();
    // The return button: asks before cancelling a running upload, stops the preview, goes back.
    void onCameraReturnClicked();
    // The photo button (and the automatic capture): the capture sequence.
    void onRecordTestClicked();
    // The lamp button: LED 3 held on or off.
    void onIrToggleClicked();
    // A recording has ended with this file: upload it when still on the camera page.
    void onRecordingFinished(const QString &filePath);
    // Every sensor snapshot: the light source, then (on the camera page) read-outs and overlay.
    void onSensorReadingsUpdated(const SensorReadings &readings);
    // The last snapshot, its light taken from the source the settings choose.
    const SensorReadings &latestReadings() const { return readings; }
    // The preview's latest mean brightness (0..255), -1 without a pipeline or a measured frame.
    int latestCameraBrightness() const;

    // ---- upload ----
    void onWifiConnectionLost();

    // ---- result page ----
    // The result the page shows now; null before the first.
    const ScreeningResult *result() const { return lastResult ? &*lastResult : nullptr; }
    // Shows result on the result page; it is the one the print and mail buttons use from now on.
    void showResult(const ScreeningResult &result);
    // After the form's retranslation: the texts the page sets at run time, again.
    void retranslate();

    // The values as the server sent them, as the judgement reads them.
    static RefractionValues refractionOf(const VisionScreeningUploader::VisionResult &answer);
    // "/tmp" (under OCULANE_ROOT on a PC): the recordings and the screenshots.
    static QString recordingDirectory();

    // Stand-ins for tests: the camera brightness the light check reads, the capture sequence as
    // the automatic capture sees it (busy, and how one starts), and the free space of /tmp.
    void setCameraBrightnessSource(std::function<int()> source);
    void setCaptureHooks(std::function<bool()> busy, std::function<void()> start);
    void setTmpSpaceProbe(std::function<qint64(const QString &)> probe);

signals:
    // The upload runs (and holds the idle power-off back) / has ended.
    void uploadJobStarted();
    void uploadJobEnded();
    // A result shown and saved in the history.
    void resultSaved(const ScreeningResult &result);

protected:
    // Presses on the hidden hot corner and on the ISP fields.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupRecorder();
    void releaseCameraPipeline();
    void onPreviewStartDue();
    QString captureScreenshot();
    qint64 tmpAvailableBytes();
    bool ensureTmpSpace();
    void restoreCaptureControls();
    void turnOffIrAfterRecording();
    void onRecordingStarted(const QString &filePath);
    void onRecordingFailed(const QString &reason);
    void updateFlashIcon();
    bool lampOn();

    void applyAmbientLightSource(SensorReadings &r);
    // Any modal box open (the road's own, a keypad, a warning): no automatic capture starts then.
    static bool boxOpen();
    void waitForBoxToClose();
    void onFocusAchieved(bool success);
    void onAutoCaptureDelayElapsed();
    void onAutoCaptureToggled();
    void updateAutoCaptureButton();

    bool applyIspExposureGain(int expQ4, int gainQ8);
    bool readIspExposureGain(int &expQ4, int &gainQ8);
    void wireCameraPage();
    void setupIspHotCorner();
    bool hotCornerPressed();
    void toggleIspDebugControls();
    // The ISP fields: the values config.ini holds.
    void showSavedIspValues();
    void editIspField(bool exposure);
    void applySavedIspValues();

    // Shows the upload's progress box, unless the upload's job runs already.
    void showUploadDlg();
    // A touch on the upload's progress box: asks, and cancels the upload on "Confirm".
    void confirmUploadCancel(ProgressJob *job);
    bool confirmUploadCancelOnReturn();
    // Stops the running upload; later outcomes of it are ignored.
    void cancelUpload();
    void onScreeningUploadStarted(const QString &videoPath);
    void onScreeningRetrying(int attempt, int maxRetries);
    void onScreeningUploadFailed(const QString &errorMsg);
    void onScreeningUploadFinished(const VisionScreeningUploader::VisionResult &answer);
    ScreeningResult resultOf(const VisionScreeningUploader::VisionResult &answer) const;
    void fillResultPage(const ScreeningResult &result);

    Ui::MainDialog *ui;
    AppConfig &config;
    PageNavigator *navigator;
    Window window;
    BoxQueue &boxes;

    // Camera page.
    MPPVirVi2Vo *mppPreview = nullptr;
    // 1 once the preview started, 0 after a successful stop.
    std::atomic<int> previewRunning { 0 };
    QTimer *previewStartTimer = nullptr;
    // On a PC: the picture of the media kit's video layer under the camera page.
    QWidget *videoLayer = nullptr;

    // Sensors, overlay and automatic capture.
    SensorReadings readings;
    ViewfinderOverlay *overlay = nullptr;
    QTimer *autoCaptureTimer = nullptr;
    bool autoCaptureEnabled = false;
    // Focus came, or the second ran out, while a box was open: once it has closed, focus that
    // still holds starts a fresh second.
    bool autoCaptureAwaitsBox = false;
    // The fixed IR lamp (LED 3 held on by the lamp button); relaxes the light check.
    bool irLampOn = false;
    QMutex irStateMutex;
    std::function<int()> cameraBrightnessSource;
    std::function<bool()> captureBusy;
    std::function<void()> startCapture;

    // Recording.
    VideoRecorder *recorder = nullptr;
    // A capture asked for while the preview was stopped: the next preview start records.
    std::atomic<int> pendingTest { 0 };
    std::function<qint64(const QString &)> tmpSpaceProbe;
    // The capture in hand: its viewfinder picture (empty when none was taken) and, once the
    // uploader has taken it, the recording that goes up. Both go into the result.
    QString screenshotPath;
    QString videoPath;

    // Hidden ISP fields.
    QWidget *ispCornerHotspot = nullptr;
    bool ispControlsVisible = false;
    qint64 lastHotCornerPressMs = 0;

    // Upload and result page.
    QPointer<ProgressJob> uploadJob;
    bool uploadCancelledByUser = false;
    std::optional<ScreeningResult> lastResult;
};
