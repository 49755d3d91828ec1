/*
 * Builds the dialogs that sign a user in, sign them out and delete their account. One form serves
 * all five sign-in steps: its state is a step, a busy flag, a note, an error and a generation
 * number, and sync() turns that state into what is on screen. submit() and resend() check and copy
 * the input, then hand a coroutine to run(), which keeps the form busy while the account service
 * answers. Each answer is applied only if the form still exists and its generation is unchanged.
 * The open functions build and wire a dialog, while the functions that show one wait for it,
 * delete it and report whether it was accepted.
 */
#include "features/account/sign_in_dialogs.h"

#include "core/crash_log.h"
#include "core/validation.h"
#include "kit/page/barrier_dialog.h"
#include "kit/page/card_kit.h"
#include "kit/page/dialog_wait.h"
#include "kit/page/pill_button.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/shield_colors.h"
#include "kit/widgets/brand_marks.h"
#include "kit/widgets/kit_paint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantel {

using cards::ActionButton;
using cards::Ink;
using cards::Text;

namespace {

// Given to the sign-in dialog as its width and also used to place the close button, so the two
// stay aligned only while both read it.
constexpr int kDialogWidth = 460;

// The tinted rounded frame of a field; its edge follows the focus and the message.
class FieldFrame : public QWidget
{
public:
    // FormField writes both flags directly; neither repaints by itself, so update() has to follow
    // a change.
    bool focused = false;
    bool flagged = false;

protected:
    // The box is inset by 0.75, half of the 1.5 wide pen, so that the stroke is not cut off at the
    // widget's edge. The outline is drawn only with focus; the message then merely picks its
    // colour.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ShieldColors &c = ShieldColors::of(this);
        const QColor onSurface = cards::inkColor(this, Ink::OnSurface);
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath shape;
        shape.addRoundedRect(box, 12, 12);
        p.fillPath(shape, kit::faded(onSurface, ShieldColors::isDarkPalette(this) ? 0.08 : 0.055));
        if (focused) {
            p.setPen(QPen(flagged ? c.danger : c.brand, 1.5));
            p.drawPath(shape);
        }
    }
};

// A note on a rounded box tinted with its colour at 13 %.
class Note : public QWidget
{
public:
    // The form keeps a pointer to the inner Text and gets back to the note through parentWidget(),
    // so the Text must remain a direct child of this widget.
    Note(Ink ink, const QString &name) : m_ink(ink)
    {
        setObjectName(name);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 9, 12, 9);
        m_text = new Text(QString(), 13, 500, ink);
        row->addWidget(m_text);
    }
    // Absence hides the whole box, whereas a present but empty string would still show an empty
    // one.
    void setText(const std::optional<QString> &text)
    {
        m_text->setText(text.value_or(QString()));
        setVisible(text.has_value());
    }
    QString text() const { return m_text->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(shape, kit::faded(cards::inkColor(this, m_ink), 0.13));
    }

private:
    Ink m_ink;
    Text *m_text;
};

// The address as it is sent and shown, without the blanks at its ends; the field itself keeps what
// was typed.
QString trimmedEmail(FormField *field)
{
    return field->edit()->text().trimmed();
}

// The dialog's card: a scroll area holding the content, and a close button at its top right.
QWidget *dialogCard(QWidget *content, std::function<void()> close)
{
    // The button lies over the scroll area and belongs to no layout, so it is placed by hand.
    // adjustSize() has to come first because the position depends on the final width: a button 36
    // wide goes to x = 460 - 36 - 12 = 412. raise() keeps it above the content.
    auto *card = new cards::DialogSurface;
    card->setScrollingContent(content);
    auto *closeButton = new ActionButton(QString(), QStringLiteral("close"), ActionButton::Style::Text, std::move(close), card);
    closeButton->setObjectName(QStringLiteral("dialogClose"));
    closeButton->setToolTip(QStringLiteral("Close"));
    closeButton->setAccessibleName(QStringLiteral("Close"));
    closeButton->adjustSize();
    closeButton->move(kDialogWidth - closeButton->width() - 12, 12);
    closeButton->raise();
    return card;
}

} // namespace

// ---- FormField ----

FormField::FormField(const QString &label, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_label = new Text(label, 13, 600);
    m_label->setObjectName(QStringLiteral("fieldLabel"));
    column->addWidget(m_label);
    auto *frame = new FieldFrame;
    // Kept as a plain widget pointer and cast back to FieldFrame, a type local to this source,
    // wherever the flags are set. Replacing the frame with another widget type would break those
    // casts.
    m_frame = frame;
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 2, 4, 2);
    row->setSpacing(4);
    m_edit = new QLineEdit;
    m_edit->setFrame(false);
    m_edit->setMinimumHeight(38);
    // The frame paints the focus itself, so the native macOS ring would be a second one.
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_edit->setAccessibleName(label);
    // The line edit takes the focus but the frame around it draws it, so the frame learns of focus
    // changes through this filter.
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);
    column->addWidget(frame);
    m_messageText = new Text(QString(), 12.5, 500, Ink::Danger);
    m_messageText->setObjectName(QStringLiteral("fieldMessage"));
    m_messageText->setMaxLines(4);
    m_messageText->hide();
    column->addWidget(m_messageText);
}

// The accessible name changes along with the visible label, so a screen reader hears the same
// wording, for example when the password label gains its length hint.
void FormField::setLabel(const QString &label)
{
    m_label->setText(label);
    m_edit->setAccessibleName(label);
}

QString FormField::label() const
{
    return m_label->text();
}

// A value shows the text below the field and flags the frame; std::nullopt undoes both. The stored
// copy is what message() callers test.
void FormField::setMessage(const std::optional<QString> &message)
{
    m_message = message;
    m_messageText->setText(message.value_or(QString()));
    m_messageText->setVisible(message.has_value());
    static_cast<FieldFrame *>(m_frame)->flagged = message.has_value();
    m_frame->update();
}

// Puts the control inside the frame, to the right of the edit, and the frame becomes its parent.
// The cast relies on the constructor having given the frame a horizontal layout.
void FormField::setTrailing(QWidget *control)
{
    static_cast<QHBoxLayout *>(m_frame->layout())->addWidget(control);
}

bool FormField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        static_cast<FieldFrame *>(m_frame)->focused = event->type() == QEvent::FocusIn;
        m_frame->update();
    }
    // The event is passed on rather than consumed, so the line edit still handles its own focus.
    return QWidget::eventFilter(watched, event);
}

// ---- SignInForm ----

SignInForm::SignInForm(AccountService *service, QWidget *parent) : QWidget(parent), m_service(service)
{
    setObjectName(QStringLiteral("signInForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 24);
    column->setSpacing(0);
    column->addWidget(new VantelMark(52), 0, Qt::AlignHCenter);
    column->addSpacing(14);
    m_title = new Text(QString(), 22, 700);
    m_title->setFont(AppTheme::brand(22, 700));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setObjectName(QStringLiteral("signInTitle"));
    column->addWidget(m_title);
    column->addSpacing(6);
    m_subtitle = new Text(QString(), 13.5, 400, Ink::Muted);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    m_subtitle->setObjectName(QStringLiteral("signInSubtitle"));
    column->addWidget(m_subtitle);
    column->addSpacing(14);
    auto *info = new Note(Ink::Accent, QStringLiteral("infoNote"));
    // Only the inner Text is stored; sync() finds the note again as its parent.
    m_infoNote = info->findChild<Text *>();
    column->addWidget(info);
    column->addSpacing(8);

    m_name = new FormField(QStringLiteral("Your name (optional)"));
    m_name->setObjectName(QStringLiteral("nameField"));
    m_email = new FormField(QStringLiteral("Email"));
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_code = new FormField(QStringLiteral("6-digit code"));
    m_code->setObjectName(QStringLiteral("codeField"));
    m_code->edit()->setMaxLength(6);
    // The pattern accepts zero to six digits, not exactly six. A line edit emits returnPressed
    // only when its validator accepts the text, so Enter on "123" still reaches submit(), which
    // can then explain what is wrong with the code.
    m_code->edit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_code));
    m_code->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_password = new FormField(QStringLiteral("Password"));
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->edit()->setEchoMode(QLineEdit::Password);
    m_password->edit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_eye = new ActionButton(QString(), QStringLiteral("visibility"), ActionButton::Style::Text,
                             [this] { setShowPassword(!m_showPassword); });
    m_eye->setObjectName(QStringLiteral("eyeButton"));
    m_password->setTrailing(m_eye);
    // This is the order on screen and, for Enter, the order in which the focus moves on. Every
    // field exists from the start and sync() shows those the step needs, so typed text survives a
    // change of step.
    for (FormField *field : {m_name, m_email, m_code, m_password}) {
        column->addWidget(field);
        column->addSpacing(12);
    }
    auto *errorNote = new Note(Ink::Danger, QStringLiteral("errorNote"));
    m_errorNote = errorNote->findChild<Text *>();
    column->addWidget(errorNote);
    column->addSpacing(10);
    m_submit = new PillButton(QString(), [this] { runInBackground(submit(), QStringLiteral("account")); });
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setExpand(true);
    column->addWidget(m_submit);
    column->addSpacing(12);
    // The positions in this list are the link numbers used by the handlers below and by sync().
    // Step::SignIn lists {0, 1}, which are the forgotten password and the new account links;
    // inserting a name in the middle would shift the later ones.
    const QStringList names{QStringLiteral("Forgot your password?"), QStringLiteral("New here? Create an account"),
                            QStringLiteral("Already have an account? Sign in"), QStringLiteral("Send a new code"),
                            QStringLiteral("Use a different email"), QStringLiteral("Back to sign in")};
    for (const QString &name : names) {
        auto *link = new ActionButton(name, QString(), ActionButton::Style::Text);
        link->setInk(Ink::Accent);
        link->setObjectName(QStringLiteral("link"));
        column->addWidget(link, 0, Qt::AlignHCenter);
        m_links << link;
    }
    m_links.at(0)->setOnPressed([this] { go(Step::Forgot); });
    m_links.at(1)->setOnPressed([this] { go(Step::Register); });
    m_links.at(2)->setOnPressed([this] { go(Step::SignIn); });
    m_links.at(3)->setOnPressed([this] { runInBackground(resend(), QStringLiteral("account")); });
    // Going back to registration keeps the name, address and password already typed, since go()
    // empties only the code.
    m_links.at(4)->setOnPressed([this] { go(Step::Register); });
    m_links.at(5)->setOnPressed([this] { go(Step::SignIn); });

    // Typing clears that field's message; Enter submits or moves on.
    for (FormField *field : {m_email, m_code, m_password})
        connect(field->edit(), &QLineEdit::textEdited, this, [this, field] {
            if (field->message()) {
                field->setMessage(std::nullopt);
                emit changed();
            }
        });
    // The condition is a function so that it is asked at the key press, when m_step may have
    // changed since construction. Enter submits from the step's last field and otherwise moves the
    // focus: in Step::Confirm the code submits, in Step::Reset it leads on to the password.
    auto enter = [this](FormField *field, std::function<bool()> submits) {
        connect(field->edit(), &QLineEdit::returnPressed, this, [this, field, submits] {
            if (submits())
                runInBackground(submit(), QStringLiteral("account"));
            else
                focusNextPrevChild(true);
        });
    };
    enter(m_name, [] { return false; });
    enter(m_email, [this] { return m_step == Step::Forgot; });
    enter(m_code, [this] { return m_step == Step::Confirm; });
    enter(m_password, [] { return true; });
    // Titles, button text and visibility are first filled in here; until then every field and link
    // counts as shown.
    sync();
}

SignInForm::~SignInForm()
{
    // The child widgets still exist here, because QWidget destroys them only after this body has
    // run.
    forgetSecrets();
}

// Also runs when the dialog finishes, which may be well before the form is destroyed. The name and
// the address are left in place.
void SignInForm::forgetSecrets()
{
    m_password->edit()->clear();
    m_code->edit()->clear();
}

// Asks isHidden() and not isVisible(): the latter is false for every link while the dialog itself
// is not yet on screen, so the list would be empty then.
QList<ActionButton *> SignInForm::links() const
{
    QList<ActionButton *> shown;
    for (ActionButton *link : m_links)
        if (!link->isHidden())
            shown << link;
    return shown;
}

QString SignInForm::title() const
{
    return m_title->text();
}

QString SignInForm::subtitle() const
{
    return m_subtitle->text();
}

// The field messages disappear at once, but the general error is only state, and its note stays on
// screen until the next sync().
void SignInForm::clearErrors()
{
    m_email->setMessage(std::nullopt);
    m_password->setMessage(std::nullopt);
    m_code->setMessage(std::nullopt);
    m_error.reset();
}

// Raising the generation first makes any request in flight stale, so its answer cannot alter the
// new step. The password text stays, though hidden again, while the code is dropped because each
// step needs its own. m_busy is left alone: the run() that set it also clears it.
void SignInForm::go(Step step, std::optional<QString> info)
{
    ++m_generation;
    clearErrors();
    m_step = step;
    m_info = std::move(info);
    m_code->edit()->clear();
    m_showPassword = false;
    sync();
}

void SignInForm::setShowPassword(bool show)
{
    m_showPassword = show;
    sync();
}

// The one place that puts the form's state on screen. Call it after changing the step, the busy
// flag, the note, the general error or the password's visibility; it emits changed() each time.
void SignInForm::sync()
{
    // Read even when the e-mail field is hidden: the code steps show the address typed in the step
    // before.
    const QString email = trimmedEmail(m_email);
    struct Shape
    {
        // The flags say which of the name, e-mail, code and password fields show, in that order,
        // and links holds indexes into m_links. Step::Reset thus shows code and password with
        // links 3 and 5.
        QString title, subtitle, button;
        bool name, mail, code, password;
        QList<int> links;
    };
    Shape s;
    switch (m_step) {
    case Step::SignIn:
        s = {QStringLiteral("Sign in to Vantel"), QStringLiteral("Optional."), QStringLiteral("Sign in"), false, true, false, true, {0, 1}};
        break;
    case Step::Register:
        s = {QStringLiteral("Create your account"), QStringLiteral("Optional."), QStringLiteral("Create account"), true, true,
             false, true, {2}};
        break;
    case Step::Confirm:
        s = {QStringLiteral("Check your email"),
             QStringLiteral("Enter the 6-digit code we sent to ") + email + QStringLiteral(". It works for 15 minutes."),
             QStringLiteral("Confirm"), false, false, true, false, {3, 4}};
        break;
    case Step::Forgot:
        s = {QStringLiteral("Reset your password"), QStringLiteral("We'll email you a code to set a new one."),
             QStringLiteral("Send code"), false, true, false, false, {5}};
        break;
    case Step::Reset:
        s = {QStringLiteral("Choose a new password"),
             QStringLiteral("Enter the 6-digit code we sent to ") + email + QStringLiteral(", if it has an account with us."),
             QStringLiteral("Save password"), false, false, true, true, {3, 5}};
        break;
    }
    m_title->setText(s.title);
    m_subtitle->setText(s.subtitle);
    m_submit->setLabel(s.button);
    m_submit->setBusy(m_busy);
    m_name->setVisible(s.name);
    m_email->setVisible(s.mail);
    m_code->setVisible(s.code);
    m_password->setVisible(s.password);
    const bool newPassword = m_step == Step::Register || m_step == Step::Reset;
    m_password->setLabel(newPassword ? QStringLiteral("Password (at least 10 characters)") : QStringLiteral("Password"));
    m_password->edit()->setEchoMode(m_showPassword ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->setIconName(m_showPassword ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
    m_eye->setToolTip(m_showPassword ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    m_eye->setAccessibleName(m_eye->toolTip());
    for (int i = 0; i < m_links.size(); ++i)
        m_links.at(i)->setVisible(s.links.contains(i));
    static_cast<Note *>(m_infoNote->parentWidget())->setText(m_info);
    static_cast<Note *>(m_errorNote->parentWidget())->setText(m_error);
    emit changed();
}

// Wraps one request in the busy state. The action is taken by value because a lambda coroutine
// reads its captures from the closure object, which must live until the coroutine ends; here it
// lives in this coroutine's frame. The note is cleared before the action starts, so a note the
// action sets itself survives to the closing sync().
QCoro::Task<> SignInForm::run(std::function<QCoro::Task<>()> action)
{
    QPointer<SignInForm> self(this);
    m_busy = true;
    m_info.reset();
    sync();
    try {
        co_await action();
    } catch (...) {
        // The form may have been destroyed during the wait, so members are touched only through
        // self. Busy is cleared on failure too, or submit() would refuse every later try; the
        // exception then goes on to the caller.
        if (self) {
            m_busy = false;
            sync();
        }
        throw;
    }
    if (self) {
        m_busy = false;
        sync();
    }
}

// A field's message shows immediately, while a general one waits in m_error for the sync() with
// which run() ends.
void SignInForm::showAnswer(const AccountAnswer &answer)
{
    const std::optional<QString> message = answer.message;
    switch (answer.field()) {
    case AccountField::Email:
        m_email->setMessage(message);
        break;
    case AccountField::Password:
        m_password->setMessage(message);
        break;
    case AccountField::Code:
        m_code->setMessage(message);
        break;
    case AccountField::General:
        m_error = message;
        break;
    }
}

// Checks the input of the current step, then sends the matching request. The checks don't stop at
// the first problem, so an empty address and an empty password are both marked in one go, and
// nothing is sent while any is left.
QCoro::Task<> SignInForm::submit()
{
    if (m_busy)
        co_return;
    clearErrors();
    // Copies are taken before the first wait, because closing the dialog empties the password and
    // code fields while the request may still be running.
    const Step step = m_step;
    const QString email = trimmedEmail(m_email);
    const QString password = m_password->edit()->text();
    const QString code = m_code->edit()->text();
    const QString name = m_name->edit()->text().trimmed();
    bool bad = false;
    if (step == Step::SignIn || step == Step::Register || step == Step::Forgot) {
        if (const auto problem = accountEmailProblem(m_email->edit()->text())) {
            m_email->setMessage(problem);
            bad = true;
        }
    }
    // Signing in needs only some password. The length rule below applies where a new one is
    // chosen: nine characters are refused there, ten pass.
    if (step == Step::SignIn && password.isEmpty()) {
        m_password->setMessage(QStringLiteral("Type your password."));
        bad = true;
    }
    if (step == Step::Register || step == Step::Reset) {
        if (password.isEmpty()) {
            m_password->setMessage(QStringLiteral("Choose a password."));
            bad = true;
        } else if (password.size() < 10) {
            m_password->setMessage(QStringLiteral("Use at least 10 characters."));
            bad = true;
        }
    }
    if (step == Step::Confirm || step == Step::Reset) {
        if (const auto problem = emailCodeProblem(code)) {
            m_code->setMessage(problem);
            bad = true;
        }
    }
    if (bad) {
        // Takes down the general error that clearErrors() only reset in the state, and tells
        // listeners about the new messages.
        sync();
        co_return;
    }
    // Both objects can go away while a request runs, so the actions below hold guarded pointers
    // instead of this.
    QPointer<SignInForm> self(this);
    QPointer<AccountService> service = m_service;
    if (!service)
        co_return;
    // If the form is at generation 4 now and the user follows a link during the request, go()
    // makes it 5 and the answer to 4 is dropped.
    const quint64 generation = m_generation;
    // An answer that arrives after the user left its step changes nothing on screen.
    auto current = [self, generation] { return self && self->m_generation == generation; };
    std::function<QCoro::Task<>()> action;
    switch (step) {
    case Step::SignIn:
        action = [self, service, email, password, current]() -> QCoro::Task<> {
            const AccountAnswer answer = co_await service->signIn(email, password);
            if (!current())
                co_return;
            if (answer.succeeded())
                emit self->signedIn();
            else if (answer.code == QLatin1String(account_codes::emailNotVerified))
                self->go(Step::Confirm, answer.message);
            else
                self->showAnswer(answer);
        };
        break;
    case Step::Register:
        action = [self, service, email, password, name, current]() -> QCoro::Task<> {
            const AccountAnswer answer = co_await service->registerAccount(email, password, name);
            if (!current())
                co_return;
            // A new account is not signed in yet; that happens once the code is confirmed.
            if (answer.succeeded())
                self->go(Step::Confirm);
            else
                self->showAnswer(answer);
        };
        break;
    case Step::Confirm:
        action = [self, service, email, code, current]() -> QCoro::Task<> {
            const AccountAnswer answer = co_await service->confirmEmail(email, code);
            if (!current())
                co_return;
            if (answer.succeeded())
                emit self->signedIn();
            else
                self->showAnswer(answer);
        };
        break;
    case Step::Forgot:
        action = [self, service, email, current]() -> QCoro::Task<> {
            const AccountAnswer answer = co_await service->forgotPassword(email);
            if (!current())
                co_return;
            if (answer.succeeded())
                self->go(Step::Reset);
            else
                self->showAnswer(answer);
        };
        break;
    case Step::Reset:
        // Two requests in a row, with the generation tested after each, since the user can leave
        // during either. A failed reset stays on this step so that the code or password can be
        // corrected.
        action = [self, service, email, code, password, current]() -> QCoro::Task<> {
            const AccountAnswer answer = co_await service->resetPassword(email, code, password);
            if (!current())
                co_return;
            if (!answer.succeeded()) {
                self->showAnswer(answer);
                co_return;
            }
            const AccountAnswer signedIn = co_await service->signIn(email, password);
            if (!current())
                co_return;
            if (signedIn.succeeded())
                emit self->signedIn();
            else
                self->go(Step::SignIn, QStringLiteral("Your password is changed. Sign in with it."));
        };
        break;
    }
    co_await run(std::move(action));
}

// Serves the two steps that wait for a code. It shares m_busy with submit(), so neither can start
// while the other runs.
QCoro::Task<> SignInForm::resend()
{
    if (m_busy)
        co_return;
    clearErrors();
    sync();
    QPointer<SignInForm> self(this);
    QPointer<AccountService> service = m_service;
    if (!service)
        co_return;
    const quint64 generation = m_generation;
    const QString email = trimmedEmail(m_email);
    // A code for a new password is requested again with forgotPassword(), one for confirming an
    // address with resendCode(). The step is read now because it may differ by the time the action
    // looks.
    const bool forgot = m_step == Step::Reset;
    std::function<QCoro::Task<>()> action = [self, service, email, forgot, generation]() -> QCoro::Task<> {
        AccountAnswer answer;
        if (forgot)
            answer = co_await service->forgotPassword(email);
        else
            answer = co_await service->resendCode(email);
        // The generation guards this answer as in submit(): after a change of step, neither the
        // note nor an error may appear on the new one.
        if (!self || self->m_generation != generation)
            co_return;
        if (answer.succeeded())
            self->m_info = QStringLiteral("A new code is on its way. Older codes no longer work.");
        else
            self->showAnswer(answer);
    };
    co_await run(std::move(action));
    // run() cleared the note as the request started; the outcome's note shows now.
    if (self)
        self->sync();
}

// Builds the dialog without waiting for it; showSignIn() does that and deletes it afterwards.
cards::BarrierDialog *openSignIn(QWidget *context, AccountService *service)
{
    auto *form = new SignInForm(service);
    cards::BarrierDialog *dialog = nullptr;
    // The dialog needs the card and the button needs the dialog, so the button starts with an
    // empty action and gets its real one below, which captures the finished pointer by value.
    QWidget *card = dialogCard(form, [&dialog] {});
    dialog = new cards::BarrierDialog(context, card, kDialogWidth);
    dialog->setObjectName(QStringLiteral("signInDialog"));
    dialog->setWindowTitle(QStringLiteral("Sign in to Vantel"));
    if (auto *close = card->findChild<ActionButton *>(QStringLiteral("dialogClose")))
        close->setOnPressed([dialog] { dialog->reject(); });
    QObject::connect(form, &SignInForm::signedIn, dialog, [dialog] { dialog->accept(); });
    // Runs for acceptance and rejection alike, so the password and code don't stay in the fields
    // until the dialog is deleted.
    QObject::connect(dialog, &QDialog::finished, form, [form] { form->forgetSecrets(); });
    return dialog;
}

QCoro::Task<bool> showSignIn(QWidget *context, AccountService *service)
{
    // Guarded because the dialog may be destroyed during the wait, for instance along with a
    // parent window.
    QPointer<cards::BarrierDialog> dialog = openSignIn(context, service);
    const int result = co_await cards::waitForDialog(dialog);
    // Deletion waits for the event loop, as the form's coroutine may still be inside the signal
    // that closed the dialog.
    if (dialog)
        dialog->deleteLater();
    // The dialog is accepted on the form's signedIn signal, so closing it with the button gives
    // false.
    co_return result == QDialog::Accepted;
}

QCoro::Task<> confirmSignOut(QWidget *context, AccountService *service)
{
    // The guard is made before the question is asked, since the service could be gone by the time
    // it is answered. A refusal changes nothing.
    QPointer<AccountService> guard(service);
    const bool yes = co_await cards::ConfirmDialog::ask(context, QStringLiteral("Sign out of your account?"), QString(),
                                                        QStringLiteral("Sign out"));
    if (yes && guard)
        co_await guard->signOut();
}

// ---- DeleteAccountForm ----

DeleteAccountForm::DeleteAccountForm(AccountService *service, QWidget *parent) : QWidget(parent), m_service(service)
{
    setObjectName(QStringLiteral("deleteAccountForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(26, 24, 26, 20);
    column->setSpacing(0);
    auto *title = new Text(QStringLiteral("Delete your account?"), 20, 700);
    title->setFont(AppTheme::brand(20, 700));
    column->addWidget(title);
    column->addSpacing(8);
    column->addWidget(new Text(QStringLiteral("This can't be undone."), 13.5, 400, Ink::Muted));
    column->addSpacing(16);
    m_password = new FormField(QStringLiteral("Your password"));
    m_password->setObjectName(QStringLiteral("deletePassword"));
    m_password->edit()->setEchoMode(QLineEdit::Password);
    m_password->edit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    column->addWidget(m_password);
    column->addSpacing(20);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new ActionButton(QStringLiteral("Cancel"), QString(), ActionButton::Style::Text, [this] { emit done(false); });
    m_cancel->setObjectName(QStringLiteral("deleteCancel"));
    m_delete = new ActionButton(QStringLiteral("Delete account"), QString(), ActionButton::Style::Filled,
                                [this] { runInBackground(remove(), QStringLiteral("account")); });
    m_delete->setObjectName(QStringLiteral("deleteConfirm"));
    m_delete->setInk(Ink::Danger);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_delete);
    column->addLayout(buttons);
    // Enter and the button start the same coroutine; m_busy keeps a second start from sending
    // another request.
    connect(m_password->edit(), &QLineEdit::returnPressed, this, [this] { runInBackground(remove(), QStringLiteral("account")); });
    connect(m_password->edit(), &QLineEdit::textEdited, this, [this] {
        if (m_password->message())
            m_password->setMessage(std::nullopt);
    });
}

// Sends the deletion and emits done() only when the dialog should close; a refused password leaves
// it open for another try.
QCoro::Task<> DeleteAccountForm::remove()
{
    if (m_busy)
        co_return;
    const QString password = m_password->edit()->text();
    if (password.isEmpty()) {
        m_password->setMessage(QStringLiteral("Type your password."));
        co_return;
    }
    QPointer<DeleteAccountForm> self(this);
    QPointer<AccountService> service = m_service;
    if (!service)
        co_return;
    m_busy = true;
    m_password->setMessage(std::nullopt);
    m_delete->setBusy(true, QString());
    // Cancelling would not take back a request already sent, so the button is off until the answer
    // arrives.
    m_cancel->setEnabled(false);
    const AccountAnswer answer = co_await service->deleteAccount(password);
    // An answer for a form that is gone or no longer on screen is dropped. The self test has to
    // come first because isVisible() reads this object.
    if (!self || !isVisible())
        co_return;
    m_busy = false;
    m_delete->setBusy(false);
    m_cancel->setEnabled(true);
    // An invalid session can't be mended by retyping the password, so that case falls through and
    // closes the dialog as not deleted. Other failures, such as invalid_credentials, show under
    // the password whatever their code.
    if (!answer.succeeded() && answer.code != QLatin1String(account_codes::invalidSession)) {
        m_password->setMessage(answer.message);
        co_return;
    }
    emit done(answer.succeeded());
}

// Has no close button of its own; the form's done(bool) decides the result, true becoming Accepted
// and false Rejected.
cards::BarrierDialog *openDeleteAccount(QWidget *context, AccountService *service)
{
    auto *form = new DeleteAccountForm(service);
    auto *card = new cards::DialogSurface;
    card->setScrollingContent(form);
    auto *dialog = new cards::BarrierDialog(context, card, 440);
    dialog->setObjectName(QStringLiteral("deleteAccountDialog"));
    dialog->setWindowTitle(QStringLiteral("Delete your account?"));
    QObject::connect(form, &DeleteAccountForm::done, dialog, [dialog](bool deleted) { dialog->done(deleted ? QDialog::Accepted : QDialog::Rejected); });
    // The password is emptied as soon as the dialog finishes, whatever the result.
    QObject::connect(dialog, &QDialog::finished, form, [form] { form->passwordField()->edit()->clear(); });
    return dialog;
}

// Waits like showSignIn(), and gives true only after the service reported the account deleted;
// cancelling and an ended session both give false.
QCoro::Task<bool> confirmDeleteAccount(QWidget *context, AccountService *service)
{
    QPointer<cards::BarrierDialog> dialog = openDeleteAccount(context, service);
    const int result = co_await cards::waitForDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

} // namespace vantel
