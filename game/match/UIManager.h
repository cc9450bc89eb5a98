#pragma once
#include <memory>

#include "game/match/TouchController.h"
#include "platform/core/Component.h"
#include "platform/core/Coroutine.h"
#include "platform/core/InstanceSlot.h"
#include "platform/core/Reflection.h"

class Text;

/// The flow on screen around play: start prompt, level and round banners, the tap that starts
/// play, the win and lose screens, the level number shown to the player, and the next level.
class UIManager : public Component {
  BY_COMPONENT("UIManager")

 public:
  static inline InstanceSlot<UIManager> Instance;

  std::unique_ptr<TouchController> touchController;
  Ref<Text> round;
  Ref<Transform> roundUp;
  Ref<Transform> roundStart;
  Ref<Text> level;
  Ref<Transform> levelUp;
  Ref<GameObject> tapToStart;
  Ref<GameObject> win;
  Ref<GameObject> lose;
  int countRound = 1;
  bool isStart = false;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  /// Keeps the save status line up to date (it exists only while progress is not being saved).
  void LateUpdate() override;

  /// The first tap starts play; later taps are ignored.
  void StartTouch(const InputActionCallbackContext& context);
  /// Banner of the next round.
  void NextRound();
  Coroutine Win();
  Coroutine Lose();
  /// Loads "Level1" again and asks for an interstitial advertisement.
  void LoadLevel();

  /// Game time when play started (the first tap) [s]; negative before.
  double startTime = -1;

  static void Describe(TypeBuilder<UIManager>& t);

 private:
  void MoveTo(Transform* what, Transform* anchor, float delay);
  /// Shows `problem` in a small line at the top of the canvas, or hides the line when it is empty.
  void ShowSaveProblem(const std::string& problem);
  uint64_t tapListener = 0;
  uint64_t shownSaveProblem = 0;  ///< SaveProblemVersion last shown
  Ref<Text> saveStatus;           ///< made the first time there is something to show
};
