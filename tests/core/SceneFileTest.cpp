/*
 * Loads scenes and templates from JSON, saves them back, and checks the messages for malformed
 * input. Sample and its nested Slot record offer fields of many kinds under the names given in
 * Describe, and the scene text fills them by those names. The fixture registers Sample and writes
 * each text to a temporary file, which an engine then loads. An error has to name both the file
 * and the path of the failing value. The last test uses the same kind of description to call
 * methods by name.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneFile.h"

namespace {

struct Slot {
  Vector3 pos;
  int index = 0;
  static void Describe(TypeBuilder<Slot>& t) { t.Field("pos", &Slot::pos).Field("index", &Slot::index); }
};

class Sample : public Component {
  BY_COMPONENT("Sample")

 public:
  int count = 0;
  float speed = 1.5f;
  bool flag = false;
  std::string label;
  Color tint;
  Ref<GameObject> target;
  Ref<MeshRenderer> body;
  std::vector<Slot> slots;
  std::vector<Ref<GameObject>> others;

  // The strings are the JSON keys. A key that is not listed here makes the load fail, as the
  // misspelt "cuont" case below shows.
  static void Describe(TypeBuilder<Sample>& t) {
    t.Field("count", &Sample::count)
        .Field("speed", &Sample::speed)
        .Field("flag", &Sample::flag)
        .Field("label", &Sample::label)
        .Field("tint", &Sample::tint)
        .Field("target", &Sample::target)
        .Field("body", &Sample::body)
        .Field("slots", &Sample::slots)
        .Field("others", &Sample::others);
  }
};

// Root refers to "kid", which is defined later in the text, so references can only be resolved
// once the objects exist. Kid itself sets the values that are not defaults: tag, named layer and
// inactive state.
const char* kScene = R"({
  "name": "Sample",
  "settings": {"gravity": -9.81},
  "objects": [
    {"name": "Root", "id": "root", "position": [1, 2, 3], "rotation": [0, 90, 0], "components": [
      {"type": "Sample", "count": 4, "label": "hi", "tint": [1, 0, 0, 1], "target": {"ref": "kid"},
       "body": {"ref": "kid"}, "slots": [{"pos": [0, 1, 0], "index": 2}], "others": [{"ref": "root"}, {"ref": "kid"}]}
    ], "children": [
      {"name": "Kid", "id": "kid", "tag": "Obstacle", "layer": "Stacked", "active": false, "position": [0, 0, 2],
       "components": [{"type": "MeshRenderer", "mesh": "sphere", "materials": [{"name": "red", "color": [1, 0, 0, 1]}]}]}
    ]}
  ]
})";

class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading looks part types up by name and refuses an unknown one, so this has to come before
    // any scene that mentions "Sample".
    ComponentRegistry::Global().Register<Sample>();
    dir = ::testing::TempDir();
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the text is fully
    // written before the path is handed out.
    std::ofstream(path) << text;
    return path;
  }
  std::string dir;
};

}  // namespace

TEST_F(SceneFileTest, LoadsFieldsReferencesAndHierarchy) {
  Engine e;
  // The scene names this layer, and a name the engine does not know makes the load throw, so it
  // must be set first.
  e.layers.SetName(8, "Stacked");
  e.LoadSceneFile(Write("sample.scene.json", kScene));
  GameObject* root = e.FindByName("Root");
  ASSERT_NE(root, nullptr);
  Sample* s = root->GetComponent<Sample>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->count, 4);
  EXPECT_EQ(s->label, "hi");
  ASSERT_TRUE(s->target);
  EXPECT_EQ(s->target->name, "Kid");
  // The JSON refers to the object "kid", but the field holds a MeshRenderer, so the loader has to
  // pick the part of that type on the object.
  EXPECT_EQ(s->body.Get(), s->target->GetComponent<MeshRenderer>());
  ASSERT_EQ(s->slots.size(), 1u);
  EXPECT_EQ(s->slots[0].index, 2);
  EXPECT_EQ(s->target->layer, 8);
  EXPECT_FALSE(s->target->ActiveSelf());
  Vector3 kidWorld = s->target->transform->GetPosition();
  // Turning by 90 degrees about y takes the local (0, 0, 2) to (2, 0, 0); adding the parent's (1,
  // 2, 3) gives (3, 2, 3).
  EXPECT_TRUE(Vector3::ApproxEqual(kidWorld, {3, 2, 3})) << "child placed in its rotated parent's space";
  EXPECT_EQ(e.ActiveSceneName(), "Sample");
}

TEST_F(SceneFileTest, SavedSceneLoadsBackToTheSameDocument) {
  Engine e;
  e.layers.SetName(8, "Stacked");
  e.LoadSceneFile(Write("a.scene.json", kScene));
  e.Simulate(0.1f);
  Json first = SceneFile::Save(e, true);
  Engine e2;
  // Layer names belong to one engine, so the second needs the name too.
  e2.layers.SetName(8, "Stacked");
  e2.LoadSceneFile(Write("b.scene.json", first.dump(2)));
  Json second = SceneFile::Save(e2, true);
  // Compares parsed documents rather than text, so the order of keys and the spacing play no part.
  EXPECT_EQ(first, second);
}

TEST_F(SceneFileTest, MalformedFilesNameTheFileAndThePath) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"{ not json", "not valid JSON"},
      {R"({"objects": [{"name": "x", "components": [{"type": "NoSuchPart"}]}]})",
       "/objects/0/components/0: unknown part type \"NoSuchPart\""},
      {R"({"objects": [{"components": [{"type": "Sample", "cuont": 1}]}]})",
       "/objects/0/components/0/cuont: unknown field \"cuont\""},
      {R"({"objects": [{"components": [{"type": "Sample", "count": "four"}]}]})",
       "/objects/0/components/0/count: expected an integer"},
      {R"({"objects": [{"components": [{"type": "Sample", "target": {"ref": "ghost"}}]}]})",
       "no object with id \"ghost\""},
      {R"({"objects": [{"position": [1, 2]}]})", "/objects/0/position: expected an array of 3 numbers"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A file name of its own for each case lets the search for the path below prove that the
    // message names this very file.
    std::string path = Write("bad" + std::to_string(n++) + ".scene.json", c.text);
    Engine e;
    try {
      e.LoadSceneFile(path);
      // Reached only if nothing was thrown; without it a case that loads would pass unnoticed.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const SceneFileError& err) {
      std::string what = err.what();
      EXPECT_NE(what.find(path), std::string::npos) << what;
      EXPECT_NE(what.find(c.expected), std::string::npos) << what;
    }
  }
}

TEST_F(SceneFileTest, TemplateInstancesReadTheirFieldsAndErrorsNameTheTemplateFile) {
  Engine e;
  // Template names are looked up under this folder, where Write puts its files.
  e.assets.root = dir;
  Write("good.json", R"({"name": "T", "components": [{"type": "Sample", "enabled": false, "count": 3,
                         "slots": [{"index": 1}, {"index": 2}]}]})");
  std::shared_ptr<Template> good = e.assets.LoadTemplate("good.json");
  // The same template is used twice, so the second round shows that the first instance did not use
  // up or alter what the template holds.
  for (int i = 0; i < 2; ++i) {
    Sample* s = e.Instantiate(*good)->GetComponent<Sample>();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->IsEnabled());
    EXPECT_EQ(s->count, 3);
    ASSERT_EQ(s->slots.size(), 2u);
    EXPECT_EQ(s->slots[1].index, 2);
  }
  // The path of an error is the one of the failing value, after siblings that loaded fine; only
  // a part may say "enabled", a plain record may not.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"components": [{"type": "Sample", "count": 1, "slots": [{"index": 1}, {"index": "x"}]}]})",
       "/components/0/slots/1/index: expected an integer"},
      {R"({"components": [{"type": "Sample"}, {"type": "Sample", "flag": true, "label": 2}]})",
       "/components/1/label: expected a string"},
      {R"({"components": [{"type": "Sample", "slots": [{"enabled": true}]}]})",
       "/components/0/slots/0/enabled: unknown field \"enabled\""},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "bad" + std::to_string(n++) + ".json";
    const std::string file = Write(name, c.text);
    std::shared_ptr<Template> bad = e.assets.LoadTemplate(name);
    // Counted after the template is loaded and before the instance is made, so a difference can
    // only come from the failed Instantiate.
    const size_t before = e.Objects().size();
    try {
      e.Instantiate(*bad);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const SceneFileError& err) {
      EXPECT_EQ(err.file, file);
      EXPECT_NE(std::string(err.what()).find(c.expected), std::string::npos) << err.what();
    }
    // Lets a frame end before the count, so that objects waiting for a deferred destroy are gone
    // by then.
    e.Simulate(0.02f);
    EXPECT_EQ(e.Objects().size(), before) << "a failed instance leaves nothing behind";
  }
}

namespace {
class Receiver : public Component {
  BY_COMPONENT("Receiver")

 public:
  int loads = 0;
  void LoadLevel() { ++loads; }
  // SendMessage finds the method by this string; a method that is not described cannot be reached
  // by name.
  static void Describe(TypeBuilder<Receiver>& t) { t.Method("LoadLevel", &Receiver::LoadLevel); }
};
}  // namespace

TEST(Messages, NamedMethodsReachEveryPartThatOffersThem) {
  ComponentRegistry::Global().Register<Receiver>();
  Engine e;
  GameObject* o = e.CreateObject("screen");
  Receiver* a = o->AddComponent<Receiver>();
  Receiver* b = o->AddComponent<Receiver>();
  // The result is the number of parts reached: both Receivers on the object answer, and a name
  // that nobody offers gives 0.
  EXPECT_EQ(SendMessage(*o, "LoadLevel"), 2);
  EXPECT_EQ(SendMessage(*o, "NoSuchMethod"), 0);
  EXPECT_EQ(a->loads + b->loads, 2);
}
