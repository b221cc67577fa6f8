#include "ui/FaceService.h"

#include "face/FaceModel.h"

#include <QFileInfo>
#include <QMetaObject>
#include <exception>

namespace tavix {

FaceService::FaceService(QObject* parent) : QObject(parent) {
    // One job at a time: the model is read first, analyses queue behind it.
    pool_.setMaxThreadCount(1);
}

FaceService::~FaceService() {
    pool_.clear();
    // A model still being read is not wanted any more: its reading stops at the next refill of
    // its buffer instead of holding up the window's closing for the rest of the file.
    cancelled_->store(true);
    pool_.waitForDone();
}

void FaceService::changed() {
    if (OnChanged)
        OnChanged();
}

void FaceService::loadModel(const QString& path) {
    if (model_ != Model::NotLoaded)
        return;
    if (!QFileInfo(path).isFile()) {
        model_ = Model::Missing;
        changed();
        return;
    }
    model_ = Model::Loading;
    changed();
    pool_.start([this, path, cancelled = cancelled_] {
        std::shared_ptr<FaceModel> model;
        try {
            model = FaceModel::load(path, cancelled.get());
        } catch (const std::exception&) {
            // Told to the user through the fit button's state.
        }
        // Runs on the UI thread; dropped when this object is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, model] {
                if (!model) {
                    model_ = Model::Failed;
                    changed();
                    return;
                }
                useModel(model);
            },
            Qt::QueuedConnection);
    });
}

void FaceService::useModel(std::shared_ptr<const FaceModel> model) {
    faceModel_ = model;
    analyser_ = [model](const QImage& photo) { return model->analyse(photo); };
    model_ = Model::Ready;
    changed();
    analyseCurrent();
}

void FaceService::useAnalyser(Analyser analyser) {
    analyser_ = std::move(analyser);
    model_ = Model::Ready;
    changed();
    analyseCurrent();
}

void FaceService::photoShown(const QImage& picture) {
    const qint64 key = picture.isNull() ? 0 : picture.cacheKey();
    if (key == photoKey_)
        return;
    ++*generation_;
    picture_ = picture;
    photoKey_ = key;
    face_.reset();
    photo_ = picture.isNull() ? Photo::None : Photo::Waiting;
    changed();
    analyseCurrent();
}

void FaceService::analyseCurrent() {
    if (model_ != Model::Ready || photo_ != Photo::Waiting)
        return;
    const quint64 job = generation_->load();
    pool_.start([this, job, picture = picture_, analyser = analyser_, generation = generation_] {
        // A photo replaced while this job waited in the queue is not analysed at all.
        if (generation->load() != job)
            return;
        std::optional<FaceLandmarks> face;
        try {
            face = analyser(picture);
        } catch (const std::exception&) {
            // A photo the analysis cannot take counts as one without a face.
        }
        QMetaObject::invokeMethod(
            this,
            [this, job, face] {
                if (generation_->load() != job)
                    return; // made for a photo that has been replaced since
                face_ = face;
                photo_ = face ? Photo::Found : Photo::NoFace;
                changed();
            },
            Qt::QueuedConnection);
    });
}

void FaceService::waitForBackgroundWork() {
    pool_.waitForDone();
}

} // namespace tavix
