/*
 * Converts a Delphi form definition, text or binary, into script source in one of four languages,
 * with a constructor that creates the components and sets their properties. ConvertFormFile opens
 * the file, ConvertFormStream brings the content to text, and EmitFormScript picks the language by
 * name and hands the text to a TFormEmitter. The emitter walks the lines twice, first for the
 * class declaration and then for the constructor's statements, and finally inserts what it had to
 * collect on the way. Three globals hold the collection state that the line-shape tests both read
 * and set, so lines must be tested in order and two conversions must not overlap. Component
 * classes are looked up by name in the class registry, which RegisterLoadedClasses fills before a
 * conversion starts.
 */
#include "script/imports/BASE_DFM.h"

#include <algorithm>
#include <memory>
#include <set>

#include "platform/classes/FormText.h"
#include "platform/rtl/ClassRecs.h"
#include "platform/rtl/TypInfo.h"

// Collection state, outside the emitter because the free line-shape tests below change it.
// InCollection holds from a line ending in "<" until one ending in ">", and InItem from "item" to
// its "end".
bool InCollection = false;
bool InItem = false;
// Left of the "=" on the line that opened the collection; PascalItem repeats it for each item, so
// "Panels = <" gives "with Panels.Add do".
String CollectionName;

namespace {

// The length test comes first so that a text shorter than the prefix is refused without comparing.
bool StartsNoCase(const String& Text, const String& Prefix) {
  return Text.size() >= Prefix.size() && SameText(Text.substr(0, Prefix.size()), Prefix);
}
bool EndsWithChar(const String& D, Char C) { return !D.empty() && D.back() == C; }
bool Contains(const String& S, const String& Sub) { return S.find(Sub) != String::npos; }
// The text before the first occurrence of C (all of S when there is none).
String Before(const String& S, Char C) {
  const size_t at = S.find(C);
  return at == String::npos ? S : S.substr(0, at);
}
// The text after the first occurrence of C (empty when there is none).
String After(const String& S, Char C) {
  const size_t at = S.find(C);
  return at == String::npos ? String() : S.substr(at + 1);
}
String ReplaceAll(const String& S, const String& From, const String& To) {
  return StringReplace(S, From, To, TReplaceFlags{rfReplaceAll});
}
// The first " False" (any case) as " false".
String LowerFirstFalse(const String& S) {
  const String up = UpperCase(S);
  const size_t at = up.find(u" FALSE");
  if (at == String::npos) return S;
  return S.substr(0, at) + u" false" + S.substr(at + 6);
}

// A class of the registry has a published property of that name.
bool ClassHasProperty(TClass Cls, const String& Name) {
  PTypeInfo t = Cls ? ClassTypeInfo(Cls) : nullptr;
  return t && GetPropInfo(t, Name) != nullptr;
}

enum class TLang { Pascal, C, Basic, JavaScript };

// One conversion: the working state and the two passes over the form lines.
class TFormEmitter {
 public:
  // Reads the whole form into FLines at once, since both passes need it from the top. Stream must
  // already hold the text form and is rewound here, whatever its position was. Units and UnitLines
  // may be null.
  TFormEmitter(TLang L, const String& FormFile, TStream* Stream, TStrings* Units, TStrings* UnitLines,
               bool WithUnitFrame)
      : Lang(L), FUnitLines(UnitLines), FWithUnitFrame(WithUnitFrame) {
    // Cuts at the first dot, so "Main.dfm" gives "Main" and "Main.old.dfm" gives "Main" too. A
    // path must be stripped by the caller.
    UnitName = Before(FormFile, u'.');
    // Must come before the passes: the ancestor, the parent assignment and the caption resets
    // depend on GetClass finding the classes.
    RegisterLoadedClasses();
    auto lines = std::make_unique<TStringList>();
    Stream->SetPosition(0);
    lines->LoadFromStream(Stream);
    for (Integer i = 0; i < lines->Count(); ++i) FLines.push_back(lines->Strings(i));
    for (const String& l : FLines)
      if (StartsNoCase(TrimLeft(l), u"object ")) {
        RootClass = Trim(After(l, u':'));
        break;
      }
    // Blank entries are dropped here because UsesClause places its separators by index and would
    // otherwise write an empty name.
    if (Units)
      for (Integer i = 0; i < Units->Count(); ++i)
        if (String u = Trim(Units->Strings(i)); !u.empty()) FUnits.push_back(u);
  }

  // The order is fixed: Declarations finds RootName and RootClass, which Constructor and
  // Statements write out, and Finish needs the positions recorded by the earlier steps. Output
  // receives its lines only after all of them have run.
  void Run(TStrings* Output) {
    Frame();
    UsesClause();
    Declarations();
    Constructor();
    Statements();
    Finish();
    for (const String& l : Out) Output->Add(l);
  }

 private:
  TLang Lang;
  TStrings* FUnitLines;
  bool FWithUnitFrame;
  std::vector<String> FLines;
  std::vector<String> FUnits;
  // ListProp carries the owner of a list or binary value from its opening line to the lines that
  // follow it.
  String UnitName, RootName, RootClass, ListProp;
  bool BinaryUsed = false;
  // Out is the script so far. KeptBack holds the form's own property lines until the components
  // exist, Decls the lines to be inserted into the class, and Bodies the handler code that goes to
  // the end.
  std::vector<String> Out, KeptBack, Decls, Bodies;
  std::set<String> CopiedHandlers;  // upper-cased handler names already copied
  Integer MethodsAt = -1;  // where the declarations go
  Integer BeginAt = -1;    // where the declaration of _S goes
  Integer DeclsEnd = -1;   // end of the declaration pass, when the form never closed

  Char Q() const { return Lang == TLang::Basic ? u'"' : u'\''; }
  String Semi() const { return Lang == TLang::Basic ? String() : String(u";"); }
  // The text needs a blank after the keyword, so a property whose name merely begins with "object"
  // does not match.
  bool Headers(const String& D) const {
    return StartsNoCase(D, u"object ") || (Lang != TLang::JavaScript && StartsNoCase(D, u"inherited "));
  }

  void Frame() {
    if (!FWithUnitFrame) return;
    switch (Lang) {
      case TLang::Pascal:
        Out.push_back(u"unit " + UnitName + u";");
        Out.push_back(u"interface");
        break;
      case TLang::C:
        Out.push_back(u"namespace " + UnitName);
        Out.push_back(u"{");
        break;
      case TLang::Basic:
        Out.push_back(u"Namespace " + UnitName);
        break;
      case TLang::JavaScript:
        break;
    }
  }

  // With units Forms and Menus, Pascal gets "uses", "  Forms,", "  Menus;" and Basic a single
  // "Imports" line. No units means no clause at all, as an empty one would not parse.
  void UsesClause() {
    if (FUnits.empty()) return;
    if (Lang == TLang::Basic) {
      String l = u"Imports ";
      for (size_t i = 0; i < FUnits.size(); ++i) l += u"  " + FUnits[i] + (i + 1 < FUnits.size() ? u"," : u"");
      Out.push_back(l);
      return;
    }
    Out.push_back(Lang == TLang::Pascal ? u"uses" : u"using");
    for (size_t i = 0; i < FUnits.size(); ++i)
      Out.push_back(u"  " + FUnits[i] + (i + 1 < FUnits.size() ? u"," : u";"));
  }

  // The class the form class derives from, for a header line (after "inherited "
  // became "object ").
  String AncestorOf(const String& Header, bool Inherited) {
    String anc = u"TForm";
    if (Inherited) {
      TClass c = GetClass(Trim(After(Header, u':')));
      anc = c && c->Parent ? String(c->Parent->Name) : String(u"TForm");
    }
    if (anc == u"TForm") anc = FindFormAncestor(FUnitLines);
    return anc;
  }

  // First pass: writes the class heading and, for Pascal, a field for each component not marked
  // inherited, since the ancestor already declares those. The level counts open objects, so the
  // header met at level 0 is the form itself.
  void Declarations() {
    if (Lang == TLang::Pascal) Out.push_back(u"type");
    Integer level = 0;
    for (const String& line : FLines) {
      const String t = Trim(line);
      // These tests also update the collection state, so their order matters: the opening line
      // sets it, the closing line clears it, and what lies between is passed over. An "end" inside
      // a collection therefore never reaches the level count.
      if (IsCollectionStart(t) || IsCollectionEnd(t) || InsideCollection(t)) continue;
      // The added blank lets a bare "end" match "end " below, while a property such as "EndDate =
      // 1" does not.
      String d = TrimLeft(line) + u" ";
      if (Headers(d)) {
        const bool inherited = StartsNoCase(d, u"inherited ");
        // Swaps the ten characters of "inherited " for the seven of "object ", so that the name
        // starts at index 7 for both kinds of header.
        if (inherited) d = u"object " + d.substr(10);
        const String ancestor = AncestorOf(d, inherited);
        if (level++ == 0) {
          // "object Form1: TForm1" gives RootName "Form1" and RootClass "TForm1".
          RootName = Trim(Before(d.substr(7), u':'));
          RootClass = ReplaceAll(After(d, u':'), u" ", u"");
          switch (Lang) {
            case TLang::Pascal:
              Out.push_back(u"  " + RootClass + u" = class(" + ancestor + u")");
              break;
            case TLang::C:
              Out.push_back(u"class " + RootClass + u" :" + ancestor);
              Out.push_back(u"{");
              MethodsAt = Integer(Out.size());
              break;
            case TLang::Basic:
              Out.push_back(u"Class " + RootClass);
              Out.push_back(u" Inherits " + ancestor);
              MethodsAt = Integer(Out.size());
              break;
            case TLang::JavaScript:
              break;
          }
        } else if (Lang == TLang::Pascal && !inherited) {
          Out.push_back(u"    " + Trim(d.substr(7)) + u";");
        }
      } else if (StartsNoCase(d, u"end ") && !InCollection) {
        if (--level == 0 && Lang == TLang::Pascal) {
          Out.push_back(u"    constructor Create(AOwner: TComponent);");
          // Recorded between the constructor's declaration and the class's "end;", so the handler
          // headings Finish inserts fall inside the class.
          MethodsAt = Integer(Out.size());
          Out.push_back(u"  end;");
        }
      }
    }
    DeclsEnd = Integer(Out.size());
    // A form that breaks off inside a collection would otherwise make the second pass start as if
    // it were within one.
    InCollection = false;
  }

  // Writes the constructor's heading and its call to the base. BeginAt is noted between the
  // heading and the body because only Statements finds out whether _S is needed; Finish then
  // inserts its declaration there.
  void Constructor() {
    switch (Lang) {
      case TLang::Pascal:
        Out.push_back(u"");
        Out.push_back(u"var");
        Out.push_back(u"  " + RootName + u": " + RootClass + u";");
        if (FWithUnitFrame) Out.push_back(u"implementation");
        Out.push_back(u"");
        Out.push_back(u"constructor " + RootClass + u".Create(AOwner: TComponent);");
        BeginAt = Integer(Out.size());
        Out.push_back(u"begin");
        Out.push_back(u"  inherited;");
        break;
      case TLang::C:
        Out.push_back(u"");
        Out.push_back(u"  void " + RootClass + u"(TComponent AOwner)");
        BeginAt = Integer(Out.size());
        Out.push_back(u"  {");
        Out.push_back(u"    this = base.Create(AOwner);");
        break;
      case TLang::Basic:
        Out.push_back(u"");
        Out.push_back(u"  Sub New(AOwner As TComponent)");
        BeginAt = Integer(Out.size());
        Out.push_back(u"  ");
        Out.push_back(u"    Me = MyBase.Create(AOwner)");
        break;
      case TLang::JavaScript:
        Out.push_back(u"");
        Out.push_back(u"  function " + RootClass + u"(AOwner)");
        BeginAt = Integer(Out.size());
        Out.push_back(u"  {");
        Out.push_back(u"    this = new TForm(AOwner);");
        break;
    }
  }

  // Copies the handler named in an event assignment from the unit lines: its
  // heading (without the class prefix) into the declarations, its lines through
  // the first "end;" into the bodies. A handler shared by several events is
  // copied once.
  void CopyHandler(const String& Assignment) {
    const String handler = Trim(After(Assignment, u'='));
    if (handler.empty() || !CopiedHandlers.insert(UpperCase(handler)).second) return;
    // The "(" closes the name, so looking for Button1Click does not stop at Button1ClickEx. A
    // heading without a parameter list is not found.
    const String key = UpperCase(RootClass + u"." + handler + u"(");
    const String prefix = RootClass + u".";
    for (Integer i = 0; i < FUnitLines->Count(); ++i) {
      String l = FUnitLines->Strings(i);
      if (!Contains(UpperCase(l), key)) continue;
      String decl = l;
      // The search above ignores case but this one does not: the class prefix is removed only when
      // spelled as in the form.
      if (size_t at = decl.find(prefix); at != String::npos) decl.erase(at, prefix.size());
      Decls.push_back(u"    " + decl);
      for (Integer j = i; j < FUnitLines->Count(); ++j) {
        Bodies.push_back(FUnitLines->Strings(j));
        // The line is tested untrimmed, so an indented "end;" of an inner block does not end the
        // copy; one in the first column does.
        if (StartsNoCase(FUnitLines->Strings(j), u"end;")) break;
      }
    }
  }

  // Second pass: turns headers into creation code and an opened block, property lines into
  // assignments, and "end" into the block's close. The tests run from special shapes to the plain
  // property line, and several depend on an earlier one having taken its lines.
  void Statements() {
    Integer level = 0;
    String indent = Lang == TLang::Pascal ? String() : String(u"  ");
    const String self = Lang == TLang::Pascal ? u"Self" : Lang == TLang::Basic ? u"Me" : u"this";
    // Enclosing name and class per level: index L - 1 for the object at level L, the
    // form being "Self" of class "TForm".
    std::vector<std::pair<String, String>> enclosing{{self, u"TForm"}};
    String recent;  // the most recent component's name
    // The last line is taken to be the form's own "end", whose closing text Finish writes. The
    // empty case is kept apart because 0 - 1 would wrap to a huge unsigned count.
    const size_t count = Lang == TLang::JavaScript || FLines.empty() ? FLines.size() : FLines.size() - 1;
    auto emit = [&](const String& S) { Out.push_back(indent + S); };
    // Property lines of the form itself (level 1) wait until the components have been created,
    // because they may name one: "ActiveControl = Edit1" needs Edit1 to exist. Lines of deeper
    // objects go out at once.
    auto keep = [&](const String& S) { (level <= 1 ? KeptBack : Out).push_back(indent + S); };
    auto enclosure = [&]() -> const std::pair<String, String>& {
      // The level already counts the new object: a component directly on the form has level 2 and
      // gets index 0, the form; one inside a panel has level 3 and gets index 1, the panel. The
      // clamp keeps unbalanced input within the vector.
      return enclosing[size_t(std::clamp<Integer>(level - 2, 0, Integer(enclosing.size()) - 1))];
    };
    for (size_t n = 0; n < count; ++n) {
      String d = TrimLeft(FLines[n]) + u" ";
      if (Headers(d)) {
        const bool inherited = StartsNoCase(d, u"inherited ");
        if (inherited) d = u"object " + d.substr(10);
        ++level;
        // The form is the object under construction, so it gets no creation line, only a deeper
        // indent.
        if (level == 1) {
          enclosing.resize(1);
          enclosing[0] = {self, u"TForm"};
          indent += u"  ";
          continue;
        }
        const auto [parent, parentClass] = enclosure();
        String name = Trim(Before(d.substr(7), u':'));
        const String cls = Trim(After(d, u':'));
        // A header without a name, "object : TLabel", yields "_TLabel", as the script needs an
        // identifier to refer to.
        if (name.empty()) name = u"_" + cls;
        recent = name;
        const String q(1, Q());
        // Pascal leaves an inherited component to the ancestor's constructor. Outside JavaScript,
        // creation is also left out when a global component of that name already exists in the
        // running program.
        if (Lang == TLang::JavaScript || (!(inherited && Lang == TLang::Pascal) && !FindGlobalComponent(name))) {
          switch (Lang) {
            case TLang::Pascal:
              emit(name + u" := " + cls + u".Create(" + parent + u");");
              break;
            case TLang::Basic:
              emit(name + u" = New " + cls + u"(" + parent + u")");
              break;
            default:
              emit(name + u" = new " + cls + u"(" + parent + u");");
              break;
          }
        }
        // Pascal declared its fields in the first pass; C and Basic get theirs from here, when
        // Finish inserts Decls below the class heading.
        if (Lang == TLang::Basic)
          Decls.push_back(u"  Dim " + name + u" As " + cls);
        else if (Lang != TLang::Pascal)
          Decls.push_back(u"  " + cls + u" " + name + u";");
        const String set = Lang == TLang::Pascal ? u" := " : u" = ";
        emit(name + u".Name" + set + q + name + q + Semi());
        // These lines depend on what the registered class offers; for a class the registry does
        // not know, none is written. Setting Name can make a control take it as its caption or
        // text, so those are cleared before the form's own values follow.
        if (TClass c = GetClass(cls)) {
          if (InheritsFromNamed(cls, u"TControl")) emit(name + u".Parent" + set + parent + Semi());
          if (ClassHasProperty(c, u"caption")) emit(name + u".Caption" + set + q + q + Semi());
          if (ClassHasProperty(c, u"text")) emit(name + u".Text" + set + q + q + Semi());
          if (ClassHasProperty(c, u"lines")) emit(name + u".Lines.Text" + set + q + q + Semi());
          // A menu item has to be added to its owner to show up: directly under a main or popup
          // menu through Items, under another item through that item's own Add.
          if (InheritsFromNamed(cls, u"TMenuItem")) {
            if (SameText(parentClass, u"TMainMenu") || SameText(parentClass, u"TPopUpMenu"))
              emit(parent + u".Items.Add(" + name + u")" + Semi());
            else
              emit(parent + u".Add(" + name + u")" + Semi());
          }
        }
        // The opened block lets the property lines that follow stand without a prefix. JavaScript
        // gets no block; its lines are prefixed with the component's name instead.
        switch (Lang) {
          case TLang::Pascal:
            emit(u"with " + name + u" do");
            emit(u"begin");
            break;
          case TLang::C:
            emit(u"with (" + name + u")");
            emit(u"{");
            break;
          case TLang::Basic:
            emit(u"With " + name);
            break;
          case TLang::JavaScript:
            break;
        }
        // After more "end" lines than headers the level is below the form's; such
        // a component encloses nothing that the form's enclosure would not.
        if (level >= 1) {
          if (enclosing.size() < size_t(level)) enclosing.resize(size_t(level));
          enclosing[size_t(level - 1)] = {name, cls};
        }
        indent += u"  ";
        continue;
      }
      // Within a collection "end" closes an item, not an object, and must not change the level.
      if (StartsNoCase(d, u"end ") && !InCollection) {
        --level;
        indent.resize(indent.size() >= 2 ? indent.size() - 2 : 0);
        // At level 0 the form itself has ended; its closing lines come from Finish.
        if (level > 0) {
          if (Lang == TLang::Pascal) emit(u"end;");
          if (Lang == TLang::C) emit(u"}");
          if (Lang == TLang::Basic) emit(u"End With");
        }
        continue;
      }
      d = Trim(d);
      if (StartsNoCase(d, u"TextHeight ") || StartsNoCase(d, u"TextWidth ")) continue;
      if (Lang != TLang::Pascal && Collection(d)) continue;
      // An empty collection, "Columns = <>", becomes "Columns = nil" and so passes as a plain
      // property line instead of being taken for a collection's end.
      if (Lang == TLang::Pascal) d = ReplaceAll(d, u"<>", u"nil");
      const String q(1, Q());
      // Binary data spans several lines: "Picture.Data = {" starts the _S assignment, each hex
      // line adds a quoted piece followed by "+", and the line ending in "}" adds the last piece
      // and hands _S to _AssignBmp for "Picture".
      if (EndsWithOpenBrace(d)) {
        BinaryUsed = true;
        ListProp = PropertyOwner(d);
        emit(Lang == TLang::Pascal ? u"_S := " : u"_S = ");
      } else if (IsHexLine(d)) {
        emit(q + d + q + u"+");
      } else if (EndsWithCloseBrace(d)) {
        d.pop_back();
        emit(q + d + q + Semi());
        if (!ListProp.empty()) emit(u"_AssignBmp(" + ListProp + u", _S)" + Semi());
      } else if (EndsWithOpenParen(d)) {
        ListProp = PropertyOwner(d);
      } else if (EndsWithCloseParen(d)) {
        d.pop_back();
        emit(ListProp + u".Add(" + TrimRight(d) + u")" + Semi());
      } else if (IsStringItemLine(d)) {
        if (EndsWithChar(d, u'+')) d = TrimRight(d.substr(0, d.size() - 1));
        emit(ListProp + u".Add(" + d + u")" + Semi());
      } else if (Lang == TLang::Pascal && PascalItem(d, keep)) {
      } else {
        // The call to IsCollectionStart is what sets InCollection and CollectionName for the
        // Pascal items that follow; the line itself produces no output.
        if (Lang == TLang::Pascal && !InCollection && (IsCollectionStart(d) || IsCollectionEnd(d))) continue;
        bool bare = false;
        const String a = Lang == TLang::Pascal ? MakeAssignment(d, bare) : d;
        // An event can be assigned only if its handler is there to copy, so without unit lines the
        // assignment is dropped.
        if (StartsNoCase(a, u"On")) {
          if (!FUnitLines) continue;
          CopyHandler(a);
        }
        switch (Lang) {
          case TLang::Pascal:
            if (!bare) keep(a + u";");
            break;
          case TLang::C:
            keep(LowerFirstFalse(a) + u";");
            break;
          case TLang::Basic:
            keep(ReplaceAll(LowerFirstFalse(a), u"'", u"\""));
            break;
          case TLang::JavaScript:
            // Using the most recent component is enough because a form's text lists an object's
            // properties before its child objects.
            keep((level <= 1 ? String(u"this") : recent) + u"." + LowerFirstFalse(a) + u";");
            break;
        }
      }
    }
  }

  // The property that list items and binary data belong to: the text before the
  // first "." of their property line, or the property name itself when it has none.
  static String PropertyOwner(const String& D) {
    return D.find(u'.') != String::npos ? Before(D, u'.') : Trim(Before(D, u'='));
  }

  // The languages other than Pascal pass over every line of a collection.
  bool Collection(const String& D) {
    if (InCollection) {
      if (EndsWithChar(D, u'>')) InCollection = InItem = false;
      return true;
    }
    if (IsCollectionStart(D)) return true;
    return IsCollectionEnd(D);
  }

  // Collection items: each item is a "with <collection>.Add do" block whose
  // property lines are the statements inside it; "end>" closes the last item and
  // the collection.
  template <class F>
  bool PascalItem(const String& D, F& Emit) {
    // An item's end is tried before the bare "end>", since "end>" with an item open must close the
    // block as well as the collection, while without one it closes just the collection.
    if (IsItemStart(D)) {
      Emit(u"with " + CollectionName + u".Add do");
      Emit(u"begin");
      return true;
    }
    const bool last = SameText(D, u"end>");
    if (IsItemEnd(D)) {
      Emit(u"end;");
      if (last) InCollection = false;
      return true;
    }
    if (InCollection && last) {
      InCollection = false;
      return true;
    }
    return false;
  }

  // The held-back lines go in first, while the constructor is still open. The _S declaration is
  // then inserted before Decls: BeginAt lies behind MethodsAt, so with 20 and 8, inserting at 20
  // leaves 8 valid, whereas the other order would shift BeginAt.
  void Finish() {
    for (const String& k : KeptBack) Out.push_back(k);
    switch (Lang) {
      case TLang::Pascal:
        Out.push_back(u"end;");
        if (BinaryUsed) Out.insert(Out.begin() + BeginAt, u"var _S: String;");
        Insert(MethodsAt >= 0 ? MethodsAt : DeclsEnd, Decls);
        Append(Bodies);
        if (FWithUnitFrame) Out.push_back(u"end.");
        break;
      case TLang::C:
        Out.push_back(u"  }");
        Out.push_back(u"}");
        if (BinaryUsed) Out.insert(Out.begin() + BeginAt, u"String _S;");
        Insert(MethodsAt >= 0 ? MethodsAt : DeclsEnd, Decls);
        Out.push_back(u"");
        Out.push_back(RootClass + u" " + RootName + u";");
        if (FWithUnitFrame) Out.push_back(u"}");
        Append(Bodies);
        break;
      case TLang::Basic:
        Out.push_back(u"  End Sub");
        Out.push_back(u"End Class");
        if (BinaryUsed) Out.insert(Out.begin() + BeginAt, u"Dim _S As String");
        Insert(MethodsAt >= 0 ? MethodsAt : DeclsEnd, Decls);
        Out.push_back(u"");
        Out.push_back(u"Dim " + RootName + u" As " + RootClass);
        if (FWithUnitFrame) Out.push_back(u"End Namespace");
        Append(Bodies);
        break;
      case TLang::JavaScript:
        Out.push_back(u"  }");
        if (BinaryUsed) Out.insert(Out.begin() + BeginAt, u"var _S;");
        Out.push_back(u"");
        Out.push_back(u"var " + RootName + u";");
        Append(Bodies);
        break;
    }
  }
  void Insert(Integer At, const std::vector<String>& Lines) {
    // The clamp turns a position that was never set (-1) into the start and keeps one past the end
    // within the output.
    Out.insert(Out.begin() + std::clamp<Integer>(At, 0, Integer(Out.size())), Lines.begin(), Lines.end());
  }
  void Append(const std::vector<String>& Lines) { Out.insert(Out.end(), Lines.begin(), Lines.end()); }
};

void Emit(TLang L, const String& FormFile, TStream* Stream, TStrings* Units, TStrings* UnitLines,
          bool WithUnitFrame, TStrings* Output) {
  TFormEmitter(L, FormFile, Stream, Units, UnitLines, WithUnitFrame).Run(Output);
}

}  // namespace

// ---- line shapes -----------------------------------------------------------------

bool IsCollectionStart(const String& D) {
  if (!EndsWithChar(D, u'<')) return false;
  InCollection = true;
  CollectionName = Trim(Before(D, u'='));
  return true;
}
bool IsCollectionEnd(const String& D) {
  if (!EndsWithChar(D, u'>')) return false;
  InCollection = false;
  return true;
}
// The closing line itself is reported as outside, and testing it clears InCollection.
bool InsideCollection(const String& D) { return InCollection && !IsCollectionEnd(D); }
bool IsItemStart(const String& D) {
  if (!SameText(D, u"item") || !InCollection) return false;
  InItem = true;
  return true;
}
bool IsItemEnd(const String& D) {
  if (!(SameText(D, u"end") || SameText(D, u"end>")) || !InItem) return false;
  InItem = false;
  return true;
}
bool EndsWithOpenBrace(const String& D) { return EndsWithChar(D, u'{'); }
bool EndsWithCloseBrace(const String& D) { return EndsWithChar(D, u'}'); }
bool EndsWithOpenParen(const String& D) { return EndsWithChar(D, u'('); }
bool EndsWithCloseParen(const String& D) { return EndsWithChar(D, u')'); }
// Judges by the first character, so "=" has to be excluded: "Caption = 'Go'" also starts with a
// letter from A to F. A line with "}" is left to the closing-brace test, which ends the data.
bool IsHexLine(const String& D) {
  if (D.empty()) return false;
  const Char c = D[0];
  return ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) && !Contains(D, u"=") && !Contains(D, u"}");
}
bool IsStringItemLine(const String& D) {
  return !D.empty() && D[0] == u'\'' && !Contains(D, u"=") && !Contains(D, u")");
}
// Puts a colon before the first " = ": "Left = 8" splits after the blank into "Left " and "= 8"
// and becomes "Left := 8". Without " = " the text comes back unchanged and Bare is set, on which
// the Pascal output drops the line.
String MakeAssignment(const String& D, bool& Bare) {
  const size_t at = D.find(u" = ");
  Bare = at == String::npos;
  if (Bare) return D;
  return D.substr(0, at + 1) + u":" + D.substr(at + 1);
}
// Both names must be in the registry; an unknown one gives false, not an error.
bool InheritsFromNamed(const String& ClassName, const String& BaseName) {
  TClass c = GetClass(ClassName);
  TClass b = GetClass(BaseName);
  return c && b && TObject::ClassInheritsFrom(c, b);
}

// Takes the first line containing "class(" with a closing bracket after it. The result is in upper
// case, "TBASEFORM" for "class(TBaseForm)", which serves since Pascal names ignore case.
String FindFormAncestor(TStrings* UnitLines) {
  if (!UnitLines) return u"TForm";
  for (Integer i = 0; i < UnitLines->Count(); ++i) {
    const String l = UpperCase(Trim(UnitLines->Strings(i)));
    const size_t open = l.find(u"CLASS(");
    if (open == String::npos) continue;
    const size_t close = l.find(u')', open + 6);
    if (close != String::npos) return l.substr(open + 6, close - open - 6);
  }
  return u"TForm";
}

// ---- entry points ----------------------------------------------------------------

bool IsTextFormStream(TStream* Stream) {
  const Int64 at = Stream->GetPosition();
  std::string bytes(size_t(std::max<Int64>(Stream->GetSize() - at, 0)), '\0');
  if (!bytes.empty()) bytes.resize(size_t(Stream->Read(bytes.data(), Integer(bytes.size()))));
  Stream->SetPosition(at);
  size_t p = 0;
  while (p < bytes.size()) {
    size_t e = bytes.find_first_of("\r\n", p);
    if (e == std::string::npos) e = bytes.size();
    const String line = UpperCase(Trim(String(bytes.begin() + std::ptrdiff_t(p), bytes.begin() + std::ptrdiff_t(e))));
    if (!line.empty())
      return StartsNoCase(line, u"OBJECT") || StartsNoCase(line, u"INLINE") || StartsNoCase(line, u"INHERITED");
    // With CR LF line ends this leaves an empty line between two real ones, which the test above
    // passes over.
    p = e + 1;
  }
  return false;
}

bool IsTextFormFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead);
  return IsTextFormStream(&f);
}

// The names are compared exactly, including case; with any other name Output is left untouched.
// JavaScript is given no unit frame, whatever the caller asked for.
void EmitFormScript(const String& FormFile, TStream* Stream, TStrings* Units, const String& LanguageName,
                    TStrings* UnitLines, bool WithUnitFrame, TStrings* Output) {
  if (LanguageName == u"zelPascal")
    EmitPascalForm(FormFile, Stream, Units, UnitLines, WithUnitFrame, Output);
  else if (LanguageName == u"zelC")
    EmitCForm(FormFile, Stream, Units, UnitLines, WithUnitFrame, Output);
  else if (LanguageName == u"zelBasic")
    EmitBasicForm(FormFile, Stream, Units, UnitLines, WithUnitFrame, Output);
  else if (LanguageName == u"zelJavaScript")
    EmitJavaScriptForm(FormFile, Stream, Units, UnitLines, false, Output);
}

// Like its three siblings, expects the form already as text; a binary form has to go through
// ConvertFormStream.
void EmitPascalForm(const String& FormFile, TStream* Stream, TStrings* Units, TStrings* UnitLines,
                    bool WithUnitFrame, TStrings* Output) {
  Emit(TLang::Pascal, FormFile, Stream, Units, UnitLines, WithUnitFrame, Output);
}
void EmitCForm(const String& FormFile, TStream* Stream, TStrings* Units, TStrings* UnitLines, bool WithUnitFrame,
               TStrings* Output) {
  Emit(TLang::C, FormFile, Stream, Units, UnitLines, WithUnitFrame, Output);
}
void EmitBasicForm(const String& FormFile, TStream* Stream, TStrings* Units, TStrings* UnitLines,
                   bool WithUnitFrame, TStrings* Output) {
  Emit(TLang::Basic, FormFile, Stream, Units, UnitLines, WithUnitFrame, Output);
}
void EmitJavaScriptForm(const String& FormFile, TStream* Stream, TStrings* Units, TStrings* UnitLines,
                        bool WithUnitFrame, TStrings* Output) {
  Emit(TLang::JavaScript, FormFile, Stream, Units, UnitLines, WithUnitFrame, Output);
}

// Accepts either kind of form from the stream's current position and works on a copy in memory,
// because the emitter rewinds its stream to the start.
void ConvertFormStream(const String& FormFile, TStream* Stream, TStrings* Units, TStrings* Output,
                       const String& LanguageName, TStrings* UnitLines, bool WithUnitFrame) {
  TMemoryStream text;
  if (IsTextFormStream(Stream)) {
    if (const Int64 rest = Stream->GetSize() - Stream->GetPosition(); rest > 0) text.CopyFrom(Stream, rest);
  } else {
    // The resource form starts with a zero byte; the bare binary form with "TPF0".
    const Int64 at = Stream->GetPosition();
    char sig[4] = {};
    const Integer got = Stream->Read(sig, 4);
    Stream->SetPosition(at);
    // The signature was only peeked at: the position is back in front of it, as the converters
    // read it themselves. Fewer than four bytes never match and take the resource branch.
    if (got == 4 && std::string(sig, 4) == "TPF0")
      ObjectBinaryToText(Stream, &text);
    else
      ObjectResourceToText(Stream, &text);
  }
  text.SetPosition(0);
  EmitFormScript(FormFile, &text, Units, LanguageName, UnitLines, WithUnitFrame, Output);
}

void ConvertFormFile(const String& FormFile, TStrings* Units, TStrings* Output, const String& LanguageName,
                     TStrings* UnitLines, bool WithUnitFrame) {
  TFileStream f(FormFile, fmOpenRead);
  // The path is removed because the part before the first dot becomes the unit's name in the
  // script.
  ConvertFormStream(ExtractFileName(FormFile), &f, Units, Output, LanguageName, UnitLines, WithUnitFrame);
}

// ---- the program's classes -------------------------------------------------------

bool IsIdentifierName(const String& S) {
  auto letter = [](Char c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
  if (S.empty() || !letter(S[0])) return false;
  return std::all_of(S.begin() + 1, S.end(), [&](Char c) { return letter(c) || (c >= u'0' && c <= u'9'); });
}

// Appends to Classes and keeps what is already there; a class found twice is entered once. Descent
// from TPersistent is required because the class registry is meant for such classes.
void ScanModuleForClasses(std::vector<TClass>& Classes) {
  const TClass persistent = TPersistent::StaticClass();
  EnumClassRecs([&](TClass c) {
    if (c && c->Name && IsIdentifierName(c->Name) && TObject::ClassInheritsFrom(c, persistent) &&
        std::find(Classes.begin(), Classes.end(), c) == Classes.end())
      Classes.push_back(c);
  });
}

// Can run before each conversion: a name already registered is left alone, so the first class
// under a name stays.
void RegisterLoadedClasses() {
  std::vector<TClass> classes;
  ScanModuleForClasses(classes);
  for (TClass c : classes) {
    if (GetClass(c->Name)) continue;
    try {
      // Registration may throw for a single class; the exception is swallowed so that the
      // remaining classes are still registered.
      RegisterClass(c);
    } catch (const Exception&) {
    }
  }
}
