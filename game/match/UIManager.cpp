/*
 * Runs the screens around play with tweens and timed coroutines. Awake fills in the level number,
 * OnEnable builds the touch input, and Start, which needs that input, hooks the tap to StartTouch.
 * NextRound brings the banners back for a new round, while Win and Lose call LevelController first
 * and show their screen two seconds later. LateUpdate stands apart: it follows the save state and
 * shows a line when there is a problem.
 */
#include "game/match/UIManager.h"

#include "game/match/LevelController.h"
#include "game/match/MatchEvents.h"
#include "game/persistence/Data_LoaderController.h"
#include "game/services/AdsManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Mathf.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

void UIManager::Describe(TypeBuilder<UIManager>& t) {
  t.Field("round", &UIManager::round)
      .Field("roundUp", &UIManager::roundUp)
      .Field("roundStart", &UIManager::roundStart)
      .Field("level", &UIManager::level)
      .Field("levelUp", &UIManager::levelUp)
      .Field("tapToStart", &UIManager::tapToStart)
      .Field("win", &UIManager::win)
      .Field("lose", &UIManager::lose)
      .Field("countRound", &UIManager::countRound)
      .Field("isStart", &UIManager::isStart)
      .Method("LoadLevel", &UIManager::LoadLevel);
}

void UIManager::Awake() {
  Instance = Ref<UIManager>(this);
  countRound = 1;
  if (!Data_LoaderController::HasKey("level")) Data_LoaderController::SetInt("level", 1);
  if (Text* t = level.Get()) t->text = "LEVEL " + std::to_string(Data_LoaderController::GetInt("level"));
}

void UIManager::OnEnable() {
  touchController = std::make_unique<TouchController>(GetEngine());
  touchController->Enable();
}

void UIManager::OnDisable() {
  if (touchController) touchController->Disable();
}

void UIManager::Start() {
  if (!touchController) return;
  if (InputAction* a = touchController->Touch().TouchInput())
    tapListener = a->started.Add([this](const InputActionCallbackContext& c) { StartTouch(c); });
}

void UIManager::LateUpdate() {
  const uint64_t version = Data_LoaderController::SaveProblemVersion();
  // The version number stands for the save state, so the text is fetched only after a change.
  if (version == shownSaveProblem) return;
  shownSaveProblem = version;
  ShowSaveProblem(Data_LoaderController::SaveProblem());
}

void UIManager::ShowSaveProblem(const std::string& problem) {
  Text* line = saveStatus.Get();
  if (!line) {
    // No object is made while there is no problem; once made, the line is kept and just hidden.
    if (problem.empty()) return;
    Transform* canvas = level ? level->transform->GetParent() : nullptr;  // beside the level banner
    GameObject* o = GetEngine().CreateObject("SaveStatus", canvas);
    o->transform->SetPosition({540, 1890, 0});  // the top edge of the reference canvas
    RectTransform* rect = o->AddComponent<RectTransform>();
    rect->size = {1060, 48};
    rect->anchor = {0.5f, 1.0f};
    line = o->AddComponent<Text>();
    line->fontSize = 30;
    line->color = {1.0f, 0.82f, 0.3f, 1.0f};
    line->outline = 3;
    saveStatus = Ref<Text>(line);
  }
  line->text = problem;
  line->gameObject->SetActive(!problem.empty());
}

void UIManager::MoveTo(Transform* what, Transform* anchor, float delay) {
  if (!what || !anchor) return;
  GetEngine().tweens.Move(what, anchor->GetPosition(), 1.0f, {.delay = delay});
  GetEngine().tweens.Scale(what, anchor->GetLocalScale(), 1.0f, {.delay = delay});
}

void UIManager::StartTouch(const InputActionCallbackContext&) {
  if (isStart) return;
  if (GameObject* p = tapToStart.Get()) p->SetActive(false);
  isStart = true;
  startTime = GetEngine().time.time;
  // The level banner leaves at once and the round banner 0.3 s later; each move takes 1 s.
  MoveTo(round ? round->transform : nullptr, roundUp.Get(), 0.3f);
  MoveTo(level ? level->transform : nullptr, levelUp.Get(), 0.0f);
}

void UIManager::NextRound() {
  // countRound goes 1, 2, 3 and stops there, matching the "/3" on the banner.
  if (countRound > 2) return;
  if (Text* r = round.Get()) {
    r->gameObject->SetActive(true);
    if (Transform* s = roundStart.Get()) {
      r->transform->SetPosition(s->GetPosition());
      r->transform->SetLocalScale(s->GetLocalScale());
    }
  }
  ++countRound;
  if (Text* r = round.Get()) {
    std::string banner = "ROUND " + std::to_string(countRound) + "/3";
    // Compared before the text is replaced, so the event goes out only when the banner changes.
    if (r->text != banner) MatchEvents::Raise(GetEngine(), MatchEvent::Kind::RoundBanner);
    r->text = std::move(banner);
  }
  // ui is a parameter, not a capture: the coroutine frame keeps parameters, while captures would
  // be gone with this temporary lambda after the first wait. The level banner goes up after 1.5 s,
  // the round banner after 2 s.
  StartCoroutine([](UIManager* ui) -> Coroutine {
    co_await WaitForSeconds(1.5f);
    ui->MoveTo(ui->level ? ui->level->transform : nullptr, ui->levelUp.Get(), 0.0f);
    co_await WaitForSeconds(0.5f);
    ui->MoveTo(ui->round ? ui->round->transform : nullptr, ui->roundUp.Get(), 0.0f);
  }(this));
}

Coroutine UIManager::Win() {
  {
    // The inner block closes the batch before the wait, so the save is not held back for two
    // seconds. The stored level has already moved on when LevelController::Win runs.
    Data_LoaderController::Batch oneSave;  // the next template and the next level number, together
    LevelController::Instance->SaveIndexBuild();
    Data_LoaderController::SetInt("level", Mathf::WrappedIncrement(Data_LoaderController::GetInt("level")));
  }
  LevelController::Instance->Win();
  co_await WaitForSeconds(2.0f);
  if (GameObject* w = win.Get()) w->SetActive(true);
}

Coroutine UIManager::Lose() {
  LevelController::Instance->Lose();
  co_await WaitForSeconds(2.0f);
  if (GameObject* l = lose.Get()) l->SetActive(true);
}

void UIManager::LoadLevel() {
  // The scene name is the same for each level; Awake reads the level number back from the saved
  // data.
  GetEngine().LoadScene("Level1");
  if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
}
