#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

// A form whose pages off screen are made when first used: shown, or any of their widgets touched.
// The generated Ui::MainDialog derives from it; each deferred page is one unit.
class LazyForm
{
public:
    explicit LazyForm(int units);
    virtual ~LazyForm() = default;
    LazyForm(const LazyForm &) = delete;
    LazyForm &operator=(const LazyForm &) = delete;

    bool isBuilt(int unit) const { return built[size_t(unit)]; }
    // Makes that page's widgets, once, in the current language; then runs what waits for them.
    void build(int unit);
    // Makes the deferred page `page` if it is one and not yet made (before it is shown).
    void buildPage(const QWidget *page);
    void buildAll();
    // Runs fn once the unit's widgets exist: at once if they do, else right after they are made,
    // unless context is gone by then.
    void whenBuilt(int unit, const QObject *context, std::function<void()> fn);

protected:
    virtual QWidget *unitPage(int unit) const = 0;
    virtual void setupUnit(int unit) = 0;
    virtual void retranslateUnit(int unit) = 0;
    void retranslateBuilt();
    // Forgets every page made and every callback waiting for one.
    void resetUnits();

private:
    struct Waiting
    {
        int unit;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    std::vector<bool> built;
    std::vector<Waiting> waiting;
};

// A widget of a deferred page. Reads like the pointer it stands for; reading it makes the page.
template<typename T> class FormMember
{
public:
    FormMember(LazyForm *form, int unit, T *const *slot)
        : form(form)
        , unit(unit)
        , slot(slot)
    {
    }

    T *get() const
    {
        if (!form->isBuilt(unit))
            form->build(unit);
        return *slot;
    }
    // Runs fn(widget) once the widget exists, without making it (see LazyForm::whenBuilt).
    template<typename F> void whenMade(const QObject *context, F fn) const
    {
        T *const *widget = slot;
        form->whenBuilt(unit, context, [widget, fn] { fn(*widget); });
    }
    T *operator->() const { return get(); }
    T &operator*() const { return *get(); }
    operator T *() const { return get(); }

    // A widget not made yet is none of the existing objects: comparing makes nothing.
    template<typename U> friend bool operator==(const FormMember &m, U *object)
    {
        return m.form->isBuilt(m.unit) && *m.slot == object;
    }
    template<typename U> friend bool operator==(U *object, const FormMember &m) { return m == object; }
    template<typename U> friend bool operator!=(const FormMember &m, U *object) { return !(m == object); }
    template<typename U> friend bool operator!=(U *object, const FormMember &m) { return !(m == object); }

private:
    LazyForm *form;
    int unit;
    T *const *slot;
};

// whenMade(ui->someWidget, context, fn) for any member of the form: a widget of the frame exists.
template<typename T, typename F> void whenMade(T *widget, const QObject *, F fn)
{
    fn(widget);
}
template<typename T, typename F> void whenMade(const FormMember<T> &member, const QObject *context, F fn)
{
    member.whenMade(context, std::move(fn));
}
