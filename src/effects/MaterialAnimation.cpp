/*
 * Gives one renderer a private copy of an overlay material and runs colour tweens on that copy.
 * Awake builds the copy and puts it among the renderer's materials, Start optionally plays the
 * first animation and listens for collisions, and OnDestroy undoes both. The play methods share
 * curSeq: each ends the running sequence before it stores a new one, so a single sequence drives
 * the colour. PlayAnimationData only builds and returns a sequence, so a direct caller has to keep
 * track of it.
 */
#include "effects/MaterialAnimation.h"

#include "effects/CollisionTrigger.h"

using namespace engine;

namespace Scripts::TamskGameKit::Tools {

namespace {
// The manager's configuration; without a manager (tools, tests) the shipped asset itself.
ColourAnimationSettings Config(World& w) {
    ColourAnimationSettings s;
    if (auto* ask = w.FindService<ColourAnimationQuestion>()) ask->OnAskSettings.Invoke(s);
    // A missing list counts as no answer, and the shipped settings then replace the whole answer,
    // material included. A list that is present but empty is kept.
    if (!s.dataList && ColourAnimationQuestion::shipped) s = ColourAnimationQuestion::shipped();
    return s;
}
}  // namespace

void MaterialAnimation::Awake() {
    if (!targetRdr) targetRdr = GetComponent<Renderer>();
    ColourAnimationSettings config = Config(world());
    if (!matPrefeb) matPrefeb = config.alphaMat;
    // Copied, so the tweens colour this component's material and leave the shared template as it
    // is.
    targetMat = matPrefeb ? std::make_shared<Material>(*matPrefeb) : std::make_shared<Material>("Overlay");
    if (Renderer* r = targetRdr.get()) {
        std::vector<std::shared_ptr<Material>> mats = r->sharedMaterials();
        // With two materials on the renderer, matId 1 swaps out the second and remembers it in
        // replaced_, matId -1 appends the overlay as a third, and matId 5 leaves the slots as they
        // were.
        if (matId != -1 && matId >= 0 && matId < (int)mats.size()) {
            replaced_ = mats[(size_t)matId];
            mats[(size_t)matId] = targetMat;
        }
        if (matId == -1) mats.push_back(targetMat);
        r->set_sharedMaterials(mats);
    }
    if (config.dataList) dataList = std::move(config.dataList);
}

void MaterialAnimation::Start() {
    if (playOnStart) PlayDefaultAnimation(false);
    if (!collisionTrigger && !triggerTrigger) return;
    // The leading :: is needed: inside this class the plain name means the CollisionTrigger()
    // method, which is also the listener added below.
    auto* trigger = GetComponent<::CollisionTrigger>();
    if (!trigger) return;
    if (collisionTrigger) trigger->OnFirstCollisionEnter.AddListener<&MaterialAnimation::CollisionTrigger>(this);
    if (triggerTrigger) trigger->OnFirstTriggerEnter.AddListener<&MaterialAnimation::CollisionTrigger>(this);
}

void MaterialAnimation::OnDestroy() {
    // Must come before targetMat is released, because the tweens hold the material by raw pointer.
    curSeq.Kill();
    // Give the renderer its slots back so the overlay copy goes with this component.
    Renderer* r = targetRdr.get();
    if (r && !r->IsBeingDestroyed()) {
        std::vector<std::shared_ptr<Material>> mats = r->sharedMaterials();
        for (size_t i = 0; i < mats.size(); ++i)
            if (mats[i] == targetMat) {
                if (replaced_) mats[i] = replaced_;
                else mats.erase(mats.begin() + (long)i);
                // Stopping here also keeps the loop from going on with indices that the erase has
                // shifted.
                break;
            }
        r->set_sharedMaterials(mats);
    }
    targetMat.reset();
}

void MaterialAnimation::EndCurrent(bool kill) {
    if (!curSeq.IsActive()) return;
    // An endless sequence cannot jump to an end; left running it would fight the new one for the colour.
    if (kill || curSeq.Loops() == -1) curSeq.Kill();
    else curSeq.Complete();
}

Sequence MaterialAnimation::PlayAnimationData(const AnimationData& data) {
    Sequence seq = Tweens::Sequence();
    seq.SetTarget(this);
    // Colours and frames are read in pairs and the longer list is cut: three colours with two
    // frames give two tweens, played one after the other.
    const size_t n = std::min(data.colors.size(), data.frames.size());
    // The copy lives as long as this component, which kills its sequence before letting the copy
    // go, so the tweens can hold it plainly (and a flash allocates nothing once pools are warm).
    Material* mat = targetMat.get();
    for (size_t i = 0; i < n && mat; ++i) {
        Tween t = TweenColor(mat, data.colors[i], data.frames[i]);
        t.SetTarget(this);
        seq.Append(t);
    }
    seq.SetLoops(data.loop, LoopType::Restart);
    return seq;
}

void MaterialAnimation::PlayDefaultAnimation(bool isKill) {
    EndCurrent(isKill);
    // Clears the old handle first, so an empty list leaves no ended sequence behind in curSeq.
    curSeq = Sequence();
    if (!dataList || dataList->empty()) return;
    curSeq = PlayAnimationData(dataList->front());
    if (doneHide) {
        // The callback holds a Ref and looks the object up when it runs, since the object may be
        // gone by then.
        Ref<GameObject> self = gameObject();
        curSeq.OnComplete([self] {
            if (GameObject* g = self.get()) g->SetActive(false);
        });
    }
}

// The first record with the name wins. An unknown name still stops the running animation and
// leaves curSeq empty, and doneHide plays no part here.
void MaterialAnimation::PlayAnimationByString(const std::string& name) {
    const AnimationData* found = nullptr;
    if (dataList)
        for (const AnimationData& d : *dataList)
            if (d.name == name) {
                found = &d;
                break;
            }
    EndCurrent(true);
    curSeq = found ? PlayAnimationData(*found) : Sequence();
}

void MaterialAnimation::SetColor(const Color& color) {
    if (targetMat) targetMat->color = color;
}

void MaterialAnimation::Reflect(Type<MaterialAnimation>& t) {
    t.base<Component>()
        .field("matPrefeb", &MaterialAnimation::matPrefeb)
        .field("targetRdr", &MaterialAnimation::targetRdr)
        .field("matId", &MaterialAnimation::matId)
        .field("playOnStart", &MaterialAnimation::playOnStart)
        .field("collisionTrigger", &MaterialAnimation::collisionTrigger)
        .field("triggerTrigger", &MaterialAnimation::triggerTrigger)
        .field("doneHide", &MaterialAnimation::doneHide)
        .method("PlayDefaultAnimation", &MaterialAnimation::PlayDefaultAnimation)
        .method("CollisionTrigger", &MaterialAnimation::CollisionTrigger)
        .method("PlayAnimationByString", &MaterialAnimation::PlayAnimationByString);
}

}  // namespace Scripts::TamskGameKit::Tools
