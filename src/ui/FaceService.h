#pragma once

#include "face/FaceLandmarks.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tavix {

class FaceModel;

// Face analysis for the window, off the UI thread: the model is read in the background, and
// each photo shown is analysed once from a reduced copy. A result is kept for the photo it was
// made for; one that arrives after the photo was replaced is dropped.
class FaceService : public QObject {
public:
    enum class Model { NotLoaded, Missing, Loading, Ready, Failed };
    enum class Photo { None, Waiting, Found, NoFace };
    // What analyses a photo (a test may give its own).
    using Analyser = std::function<std::optional<FaceLandmarks>(const QImage&)>;

    explicit FaceService(QObject* parent = nullptr);
    // Drops queued work and waits for a running job; a model being read is abandoned.
    ~FaceService() override;

    // Starts reading the model in the background; a missing file is known at once.
    void loadModel(const QString& path);
    // Analyses photos with `analyser` instead of a model file.
    void useAnalyser(Analyser analyser);
    // Uses a model already read (tests, and a second window sharing one).
    void useModel(std::shared_ptr<const FaceModel> model);
    // The model once it is read: the live mirror follows faces with it. Null before, or when
    // photos are analysed by a given analyser.
    std::shared_ptr<const FaceModel> faceModel() const { return faceModel_; }

    // The photo layer shows a new picture (a new photo, flipped or turned): the result for the
    // old one is dropped and the new one is analysed as soon as the model is there.
    void photoShown(const QImage& picture);

    Model modelState() const { return model_; }
    Photo photoState() const { return photo_; }
    // The face of the photo last shown, in its picture's coordinates, when it is known.
    const std::optional<FaceLandmarks>& face() const { return face_; }
    // The picture the state above belongs to (QImage::cacheKey), 0 before any.
    qint64 photoKey() const { return photoKey_; }

    // Called on the UI thread whenever a state above changes.
    std::function<void()> OnChanged;

    // Tests and measurements: blocks until the background work queued so far is done; its
    // results are delivered by the event loop afterwards.
    void waitForBackgroundWork();

private:
    void analyseCurrent();
    void changed();

    QThreadPool pool_;
    Model model_ = Model::NotLoaded;
    Photo photo_ = Photo::None;
    Analyser analyser_;
    std::shared_ptr<const FaceModel> faceModel_;
    QImage picture_;
    qint64 photoKey_ = 0;
    std::optional<FaceLandmarks> face_;
    // Counts photos shown; a job whose number is no longer current is stale.
    std::shared_ptr<std::atomic<quint64>> generation_ = std::make_shared<std::atomic<quint64>>(0);
    // Set when this object goes: the model's reading stops early.
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace tavix
