// The terminal shell: who is signed in, which screen shows, the hall and the
// device's look. Screens are drawn inside it and get only what they need.
import { Lock, LogOut, Menu, ShoppingBag } from 'lucide-preact';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { type CourseChoice, type CourseGaps, fullOrderNumber, openTakeaways } from '../core/courses';
import type { OrderState } from '../core/orders';
import { courseOrders } from '../orders/courseOrder';
import type { TableView } from '../core/floor';
import { uuidv7 } from '../core/ids';
import type { Level } from '../core/permissions';
import { pageLog } from '../host/appLog';
import type { LogSink } from '../hub/logSink';
import { textsFor } from '../i18n/texts';
import type { BackLayers } from '../shell/backLayers';
import type { Connection } from '../shell/connection';
import { DamagedOrders, areaInView } from '../shell/floorTiles';
import type { FormFactor } from '../shell/formFactor';
import { IDLE_INPUT_EVENTS, idleLockDue } from '../shell/idleLock';
import { type EntryPort, type MoreEntry, moreEntries } from '../shell/moreEntries';
import { startPeriodicWork } from '../shell/periodicWork';
import type { ServiceControl } from '../shell/serviceMenu';
import {
  PREF_LOCALE,
  PREF_READY_ALERTS,
  PREF_SCREEN_SCALE,
  PREF_THEME,
  applyLook,
  writePreference,
  type PrefStorage,
  type Preferences,
} from '../shell/preferences';
import { applyScreenScale } from '../shell/screenScale';
import type { ReadyTicket } from '../hub/realtimeRoutes';
import { type HubNote, HubNotes, ReadyAlerts, useHubNotes, useReadyAlerts } from './Notices';
import type { InboxPort } from '../inbox/inboxPort';
import { useInboxFeed } from '../inbox/useInboxFeed';
import { InboxBell } from './InboxBell';
import type { AttendancePort } from '../attendance/punchQueue';
import { ClockScreen } from './ClockScreen';
import type { StopGroupsPort } from '../orders/stopGroups';
import { StopGroupsScreen } from './StopGroupsScreen';
import type { RefundPort } from '../refunds/refundPort';
import { CheckHistoryScreen } from './CheckHistoryScreen';
import { ReopenBanner, useReopenedNote } from './ReopenBanner';
import type { StaffMealPort } from '../orders/staffMeals';
import { StaffMealsScreen } from './StaffMealsScreen';
import type { LinkedBridge } from '../print/linkedBridge';
import { PrintPromptBanners } from './PrintPromptBanners';
import { chooseScreen, type Route } from '../shell/screens';
import { holdWakeLock, wakeLockWanted } from '../shell/wakeLock';
import type { AreaRow, TableRow } from '../store/store';
import { ConnectionStrip } from './ConnectionMark';
import { FloorScreen, type FloorScreenProps } from './FloorScreen';
import { AreaTabs } from './FloorView';
import { MoreDialog } from './MoreDialog';
import type { SignInPort } from '../staff/signInPort';
import { SignIn } from './SignIn';
import { TopBar, TopBarAction, type TopBarProps } from './TopBar';
import { GuestCountDialog } from './GuestCountDialog';
import { OrderScreen } from './OrderScreen';
import { TakeawaySheet } from './TakeawaySheet';
import { UNLINKED_ACCESS, orderAccess } from '../orders/access';
import { type LocalApprover, localApproval } from '../orders/approval';
import { guestMaximum } from '../orders/guestCount';
import { type MenuSource, PreparedMenu } from '../orders/menu';
import type { OpenOrders } from '../orders/openOrders';
import { OrderDesk } from '../orders/orderDesk';
import type { ServerPort } from '../orders/servers';
import type { FoundGuest, GuestLookup } from '../orders/guestLink';
import { areaServiceBp } from '../orders/orderSteps';
import { useOpenOrders } from '../orders/useOpenOrders';
import { type StopListPort, forPerson } from '../orders/stopList';
import { useStoppedInChecks } from './useStoppedInChecks';
import { appUpdater } from '../updater/appUpdater';
import { UpdateBanner } from '../updater/UpdateBanner';
import type { VoidReasonRow } from '../orders/voidReasons';
import type { HallLandmark } from '../floor/plan';
import type { TableStateFailure } from '../floor/tableState';
import { type ShellCards, useCardReader } from '../card/useCardReader';
import { CardSwitchDialog } from './CardSwitchDialog';
import type { CardPort } from '../card/cardIssue';
import { CardBindScreen } from './CardBindScreen';
import { PaymentDesk } from '../payment/paymentDesk';
import type { FiscalDelivery } from '../payment/fiscalDelivery';
import type { CashLimitPort } from '../payment/cashLimit';
import { usePayingOrder } from '../payment/usePayingOrder';
import { PaymentScreen } from './PaymentScreen';

export interface ShellProps {
  areas: readonly AreaRow[];
  tables: readonly TableRow[];
  // The terminal's open orders; every tap goes through them to the queue.
  orders: OpenOrders;
  menu: MenuSource;
  // A manager's PIN for an approval: the id of an employee holding the
  // permission, or null (checked on this terminal).
  approver: LocalApprover;
  // The signed-in person's level of a permission; absent without a hub.
  levelOf?: (employeeId: string, permission: string) => Level;
  // The next order number of this terminal, when it numbers its orders, and
  // the location code that makes it the full number.
  nextOrderNumber?: () => string | undefined;
  locationCode?: string | null;
  clockOffsetMs?: () => number;
  courseGaps?: () => CourseGaps;
  // The hall's landmarks drawn on the room plan.
  landmarks?: readonly HallLandmark[];
  // Tells the hub a table is clean, with the person's own session; absent
  // without a hub. Answers null, or the text key of what went wrong.
  cleanTable?: (employeeId: string, tableId: string) => Promise<TableStateFailure | null>;
  // The owner's void reasons from the reference; absent: the built-in ones.
  voidReasons?: () => readonly VoidReasonRow[];
  // Ask the hub link to send at once (kitchen-urgent actions).
  syncNow?: () => void;
  // Stopping single dishes from the order screen; absent without a hub.
  stopList?: StopListPort;
  // The hub's guest search by phone; absent without a hub.
  guestLookup?: GuestLookup;
  terminalName: string;
  // The keypad's check, and on a linked device its session and block states.
  signIn: SignInPort;
  nameOf: (employeeId: string) => string;
  // The staff who may be added to an order, and the PIN check that adds them.
  servers?: ServerPort;
  // The hub connection; null on the development terminal, which has no hub.
  connection: Connection | null;
  // Taken events failed to reach the store and are only in memory for now.
  queueFailing?: boolean;
  form: FormFactor;
  initialPrefs: Preferences;
  prefStorage: PrefStorage | null;
  layers: BackLayers;
  // Minutes of the idle lock; absent means no idle lock (and no waiting screen).
  idleLockMinutes?: number;
  // The service menu's steps on the sign-in screen; inside the desktop host only.
  control?: ServiceControl;
  // The diagnostic log; the page's own by default.
  log?: LogSink;
  // The person's notifications and news at the hub; absent without a hub.
  inbox?: InboxPort;
  // Notes of the hub about a sending (a dish on a new check, a split refund).
  hubNotes?: (listener: (note: HubNote) => void) => () => void;
  // The kitchen's ready tickets as they arrive; absent without a hub.
  readyTickets?: (listener: (ticket: ReadyTicket) => void) => () => void;
  // The kitchen printer relay and the jobs the hub could not deliver, asked
  // for whoever is signed in; absent without a hub.
  printing?: Pick<LinkedBridge, 'prompt' | 'portFor'>;
  // Clocking in and out; absent without a hub.
  attendance?: AttendancePort;
  // Stopping groups of dishes at once; absent without a hub.
  stopGroups?: StopGroupsPort;
  // The closed checks of the day, refunds and reopening; absent without a hub.
  refunds?: RefundPort;
  // The staff meal queue for cashiers; absent without a hub.
  staffMeals?: StaffMealPort;
  // Staff cards (reader and keyboard-emulating readers); absent without a hub.
  cards?: ShellCards;
  // Binding cards to employees; absent without a hub.
  cardIssue?: CardPort;
  // Fiscal receipt numbers on their way to the hub; absent without a hub.
  fiscal?: FiscalDelivery;
  // The hub's cash-limit check for large cash payments; absent without a hub.
  cashLimit?: CashLimitPort;
}

const ORDER_CREATE = 'order.create';
const TABLE_CLEAN = 'table.clean';
const PAYMENT_TAKE = 'payment.take';

const hhmm = (d: Date) => `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;

export function Shell(props: ShellProps) {
  const { areas, tables, connection, layers } = props;
  const [employeeId, setEmployeeId] = useState<string | null>(null);
  const [route, setRoute] = useState<Route>('pin');
  const [prefs, setPrefs] = useState(props.initialPrefs);
  const [chosenArea, setAreaId] = useState<string | null>(null);
  const areaId = areaInView(areas, chosenArea);
  // An area gone from the hall hands the choice over to the first one for good.
  useEffect(() => {
    if (chosenArea !== null && chosenArea !== areaId) setAreaId(areaId);
  }, [chosenArea, areaId]);
  const [moreOpen, setMoreOpen] = useState(false);
  const [now, setNow] = useState(() => new Date());
  const lastInputAt = useRef(Date.now());
  const damaged = useMemo(() => new DamagedOrders(props.log ?? pageLog()), [props.log]);
  const orders = useOpenOrders(props.orders);
  const [activeOrderId, setActiveOrderId] = useState<string | null>(null);
  const activeOrder = usePayingOrder(route === 'payment', activeOrderId === null ? undefined : orders[activeOrderId]);
  const reopened = useReopenedNote(activeOrderId);
  // The free table whose guest count is being asked.
  const [guestTable, setGuestTable] = useState<TableRow | null>(null);
  const [takeawayOpen, setTakeawayOpen] = useState(false);
  // What the floor starts with when the order screen sent the waiter there.
  const [floorStart, setFloorStart] = useState<FloorScreenProps['start']>(null);
  // The course picker's choice per order, in memory only.
  const [courses, setCourses] = useState<Readonly<Record<string, CourseChoice>>>({});
  // The guest linked here per order, with their name and alerts: in memory
  // only (the order itself carries only the guest's id).
  const [guests, setGuests] = useState<Readonly<Record<string, FoundGuest>>>({});
  const menu = useMemo(() => new PreparedMenu(props.menu), [props.menu]);
  // The desk reads the menu, hall and person of the moment of each tap.
  const live = useRef({ menu, tables, props });
  live.current = { menu, tables, props };
  // Events carry the signed-in person and the clock offset of the moment.
  const eventContext = () => ({
    employeeId: employeeIdRef.current ?? undefined,
    clockOffsetMs: live.current.props.clockOffsetMs?.() ?? 0,
  });
  const desk = useMemo(
    () =>
      new OrderDesk({
        orders: props.orders,
        menu: () => live.current.menu,
        tables: () => live.current.tables,
        context: eventContext,
        gaps: () => live.current.props.courseGaps?.() ?? {},
        newId: () => uuidv7(),
        syncNow: () => live.current.props.syncNow?.(),
      }),
    [props.orders],
  );
  const payDesk = useMemo(
    () =>
      new PaymentDesk({ orders: props.orders, context: eventContext, syncNow: () => live.current.props.syncNow?.() }),
    [props.orders],
  );
  const approve = useMemo(() => localApproval(props.approver), [props.approver]);
  // Whoever may open orders fires the due courses; otherwise the hub's worker does.
  const mayCreateOrders = () => {
    const id = employeeIdRef.current;
    const levelOf = live.current.props.levelOf;
    return id !== null && (!levelOf || levelOf(id, ORDER_CREATE) === 'allow');
  };

  const texts = useMemo(() => textsFor(prefs.locale), [prefs.locale]);
  const [readyAlerts, closeReady] = useReadyAlerts(props.readyTickets, employeeId, prefs.readyAlerts);
  const inboxFeed = useInboxFeed(props.inbox, employeeId);
  const hubNotes = useHubNotes(props.hubNotes);
  // The staff meal queue's count, for "More"; it follows the hub once someone asked.
  const mayTakeMeals = employeeId !== null && props.staffMeals?.allowed(employeeId) === true;
  const [mealCount, setMealCount] = useState(0);
  useEffect(() => {
    const meals = props.staffMeals;
    return meals?.subscribe(() => setMealCount(meals.count()));
  }, [props.staffMeals]);
  useEffect(() => {
    if (mayTakeMeals && moreOpen) void props.staffMeals?.refresh(employeeId!);
  }, [mayTakeMeals, moreOpen]);
  const stoppedInChecks = useStoppedInChecks(menu, orders, (line) => {
    const dish = menu.dish(line.menuItemId);
    return dish ? texts.name(dish.name) : line.name;
  });
  const lockable = props.idleLockMinutes !== undefined;

  useEffect(() => applyLook(document.documentElement, prefs), [prefs.locale, prefs.theme, prefs.look]);
  useEffect(() => applyScreenScale(document.documentElement, prefs.screenScale), [prefs.screenScale]);

  // Input only records its time; the idle-lock job decides.
  useEffect(() => {
    const seen = () => (lastInputAt.current = Date.now());
    for (const type of IDLE_INPUT_EVENTS) window.addEventListener(type, seen, { capture: true, passive: true });
    return () => {
      for (const type of IDLE_INPUT_EVENTS) window.removeEventListener(type, seen, { capture: true });
    };
  }, []);

  useEffect(
    () =>
      startPeriodicWork(
        {
          clock: () => setNow(new Date()),
          fireCourses: () => desk.fireDueCourses(Date.now()),
          idleLock: () => {
            const due = idleLockDue({
              minutes: props.idleLockMinutes ?? 0,
              lastInputAt: lastInputAt.current,
              now: Date.now(),
              signedIn: employeeIdRef.current !== null,
              route: routeRef.current,
            });
            if (due) signOut();
          },
          printRelay: () => {
            const id = employeeIdRef.current;
            if (id !== null) void live.current.props.printing?.prompt.poll(id);
          },
        },
        () => ({
          signedIn: employeeIdRef.current !== null,
          mayCreateOrders: mayCreateOrders(),
          approvalWaiting: false,
          idleLockActive: lockable,
          hasRelayPort: live.current.props.printing !== undefined,
          hasInboxPort: false,
        }),
      ),
    [lockable, props.idleLockMinutes, desk],
  );

  // The printing notices follow the person: asked at once at sign-in, cleared at sign-out.
  useEffect(() => {
    const prompt = props.printing?.prompt;
    if (employeeId !== null) void prompt?.poll(employeeId);
    else prompt?.reset();
  }, [employeeId, props.printing]);

  // Timers read the current state through references, never a captured copy.
  const employeeIdRef = useRef(employeeId);
  employeeIdRef.current = employeeId;
  const routeRef = useRef(route);
  routeRef.current = route;
  // Whether an order or the payment screen is open (a card then asks before switching).
  const busyRef = useRef(false);
  const card = useCardReader(props.cards, () => ({ signedIn: employeeIdRef.current, busy: busyRef.current }), {
    signIn: (id) => {
      setMoreOpen(false);
      setGuestTable(null);
      setTakeawayOpen(false);
      setEmployeeId(id);
      toFloor();
    },
    signOut,
  });

  function signOut() {
    setMoreOpen(false);
    setGuestTable(null);
    setTakeawayOpen(false);
    setActiveOrderId(null);
    setEmployeeId(null);
    setRoute('pin');
  }

  function toFloor(start: FloorScreenProps['start'] = null) {
    setFloorStart(start);
    setActiveOrderId(null);
    setRoute('floor');
  }

  function showOrder(orderId: string) {
    setActiveOrderId(orderId);
    setRoute('order');
  }

  // A table with an order opens it; a free one asks for the guests first.
  function tapTable(view: TableView | undefined) {
    if (!view) return;
    if (view.orderId) showOrder(view.orderId);
    else if (view.state === 'free') setGuestTable(view.table);
  }

  // "TAKEAWAY #" and the full order number, or "Table" and the table labels.
  function placeOf(order: OrderState): string {
    if (order.takeaway) return takeawayNumber(order.orderNumber);
    const labels = order.tableIds.map((id) => tables.find((t) => t.id === id)?.label ?? '?').join(' + ');
    return `${texts.t('table')} ${labels}`;
  }

  function takeawayNumber(orderNumber: string | undefined): string {
    return orderNumber
      ? texts.t('takeawayTitle', { n: fullOrderNumber(props.locationCode, orderNumber) })
      : texts.t('takeaway');
  }

  function newTakeaway(name: string) {
    setTakeawayOpen(false);
    if (employeeId === null) return;
    showOrder(desk.openTakeaway(name, employeeId, props.nextOrderNumber?.()));
  }

  // A new order at a free table: its guests, the person opening it, the next
  // order number and the area's service charge.
  function opening(table: TableRow, guests: number, serverId: string) {
    return {
      tableIds: [table.id],
      guestCount: guests,
      openedAt: Date.now(),
      serverId,
      orderNumber: props.nextOrderNumber?.(),
      serviceChargeBp: areaServiceBp(areas.find((a) => a.id === table.areaId)),
    };
  }

  function openTable(table: TableRow, guests: number) {
    setGuestTable(null);
    if (employeeId === null) return;
    showOrder(desk.openTable(opening(table, guests, employeeId)));
  }

  // Choosing an entry closes the dialog first.
  function chooseEntry(entry: MoreEntry) {
    setMoreOpen(false);
    const a = entry.action;
    if (a.kind === 'readyAlerts') changePrefs({ readyAlerts: !prefs.readyAlerts });
    else if (a.kind === 'signOut') signOut();
    else if (a.kind === 'route') setRoute(a.route);
    else if (a.kind === 'admin') window.open(a.url, '_blank', 'noopener');
  }

  function changePrefs(change: Partial<Preferences>) {
    const next = { ...prefs, ...change };
    setPrefs(next);
    const s = props.prefStorage;
    if (change.locale) writePreference(s, PREF_LOCALE, change.locale);
    if (change.theme) writePreference(s, PREF_THEME, change.theme);
    if (change.screenScale) writePreference(s, PREF_SCREEN_SCALE, String(change.screenScale));
    if (change.readyAlerts !== undefined) writePreference(s, PREF_READY_ALERTS, change.readyAlerts ? 'on' : 'off');
  }

  // The screens of the "More" dialog that this terminal has.
  const ports = useMemo(
    () =>
      new Set<EntryPort>([
        ...(props.attendance ? (['clock'] as const) : []),
        ...(props.stopGroups ? (['stopgroups'] as const) : []),
        ...(props.refunds ? (['refund'] as const) : []),
        ...(props.staffMeals ? (['staffMeal'] as const) : []),
        ...(props.cardIssue ? (['cards'] as const) : []),
      ]),
    [props.attendance, props.stopGroups, props.staffMeals, props.refunds],
  );
  const screen = chooseScreen({
    route,
    signedIn: employeeId !== null,
    activeOrder: activeOrder !== undefined,
    form: props.form,
    available: (r) => ports.has(r as EntryPort) && (r !== 'staffMeal' || mayTakeMeals),
  });
  const showsOrder = screen.kind === 'order' || screen.kind === 'payment';
  busyRef.current = showsOrder;

  // A phone keeps its screen on while it shows an active order.
  const keepAwake = wakeLockWanted(props.form, screen.kind, activeOrder !== undefined);
  useEffect(() => (keepAwake ? holdWakeLock(navigator.wakeLock) : undefined), [keepAwake]);

  // The order screen is one back layer: the system back returns to the floor.
  // Opened in the same turn as the sheet that led here closes.
  useLayoutEffect(() => {
    if (!showsOrder) return;
    const layer = { close: () => (toFloor(), true) };
    layers.open(layer);
    return () => layers.closed(layer);
  }, [showsOrder, activeOrderId]);

  if (screen.kind === 'signIn') {
    return (
      <SignIn
        texts={texts}
        terminalName={props.terminalName}
        {...props.signIn}
        waiting={lockable}
        connection={connection ?? undefined}
        cardReady={card.ready}
        cardNotice={card.notice}
        control={props.control}
        onSignedIn={(id) => {
          setEmployeeId(id);
          setRoute('floor');
        }}
      />
    );
  }

  // The top bar and the banner under it, the same on every signed-in screen.
  const frame = (bar: Pick<TopBarProps, 'title' | 'onBack' | 'floorActions'>) => (
    <>
      <TopBar
        texts={texts}
        connection={connection}
        clock={hhmm(now)}
        personName={employeeId ? props.nameOf(employeeId) : ''}
        bell={
          inboxFeed && (
            <InboxBell
              texts={texts}
              layers={layers}
              feed={inboxFeed}
              onMealQueue={mayTakeMeals ? () => setRoute('staffMeal') : undefined}
            />
          )
        }
        {...bar}
      />
      {props.queueFailing && (
        <p class="shell-banner tone-danger" role="alert" data-testid="queue-failing">
          {texts.t('queueNotSaved')}
        </p>
      )}
      <UpdateBanner texts={texts} updater={appUpdater()} />
      <ReopenBanner texts={texts} state={reopened} />
      <HubNotes texts={texts} notes={hubNotes} />
      {props.printing && employeeId !== null && (
        <PrintPromptBanners texts={texts} layers={layers} printing={props.printing} employeeId={employeeId} />
      )}
      <ReadyAlerts texts={texts} alerts={readyAlerts} onClose={closeReady} />
      {card.question && (
        <CardSwitchDialog
          texts={texts}
          layers={layers}
          name={props.nameOf(card.question.employeeId)}
          onAnswer={card.answer}
        />
      )}
    </>
  );

  if (showsOrder && activeOrder) {
    const place = placeOf(activeOrder);
    // A table's guests, or a takeaway's customer.
    const who = activeOrder.takeaway
      ? activeOrder.takeaway.label
      : texts.t('guestCount', { n: activeOrder.guestCount });
    const access = props.levelOf
      ? orderAccess((permission) => props.levelOf!(employeeId!, permission))
      : UNLINKED_ACCESS;
    if (screen.kind === 'payment') {
      return (
        <div class="shell" data-form={props.form}>
          {frame({
            title: <span class="order-title">{[place, texts.t('amountDue')].join(' · ')}</span>,
            onBack: () => setRoute('order'),
          })}
          <PaymentScreen
            key={activeOrder.orderId}
            texts={texts}
            order={activeOrder}
            desk={payDesk}
            newId={() => uuidv7()}
            now={now.getTime()}
            header={{
              brand: '',
              table: activeOrder.tableIds.map((id) => tables.find((t) => t.id === id)?.label ?? '?').join(' + '),
            }}
            onFiscal={(checkId, fiscalNumber) =>
              void props.fiscal?.add({ checkId, fiscalNumber, employeeId: employeeId! })
            }
            onDone={() => toFloor()}
            cashLimit={props.cashLimit}
            employeeId={employeeId!}
          />
        </div>
      );
    }
    return (
      <div class="shell" data-form={props.form}>
        {frame({
          title: <span class="order-title">{[place, who].filter(Boolean).join(' · ')}</span>,
          onBack: () => toFloor(),
        })}
        <OrderScreen
          texts={texts}
          form={props.form}
          layers={layers}
          order={activeOrder}
          place={place}
          menu={menu}
          desk={desk}
          access={access}
          approve={approve}
          gaps={props.courseGaps?.() ?? {}}
          now={now.getTime()}
          course={courses[activeOrder.orderId] ?? 'auto'}
          onCourse={(course) => setCourses({ ...courses, [activeOrder.orderId]: course })}
          orders={orders}
          tables={tables}
          placeOf={placeOf}
          opening={(table) => opening(table, 1, employeeId!)}
          nameOf={props.nameOf}
          servers={props.servers}
          locationCode={props.locationCode}
          onFloor={(kind) => toFloor({ kind, orderId: activeOrder.orderId })}
          onPay={
            !props.levelOf || props.levelOf(employeeId!, PAYMENT_TAKE) === 'allow'
              ? () => setRoute('payment')
              : undefined
          }
          voidReasons={props.voidReasons?.()}
          stopList={props.stopList && forPerson(props.stopList, employeeId!)}
          stoppedInChecks={stoppedInChecks}
          guestLookup={props.guestLookup}
          guest={guests[activeOrder.orderId]}
          onGuest={(guest) => {
            const { [activeOrder.orderId]: _gone, ...others } = guests;
            setGuests(guest ? { ...others, [activeOrder.orderId]: guest } : others);
          }}
        />
      </div>
    );
  }

  const floorActions = (
    <>
      <TopBarAction icon={ShoppingBag} label={texts.t('takeaway')} onClick={() => setTakeawayOpen(true)} />
      <TopBarAction icon={Menu} label={texts.t('more')} onClick={() => setMoreOpen(true)} />
      {props.form === 'tablet' && (
        <TopBarAction
          icon={lockable ? Lock : LogOut}
          label={texts.t(lockable ? 'lock' : 'signOut')}
          onClick={signOut}
        />
      )}
    </>
  );

  if (screen.kind === 'framed' && screen.route === 'clock' && props.attendance) {
    return (
      <div class="shell" data-form={props.form}>
        {frame({ title: texts.t('routeClock'), onBack: () => toFloor() })}
        <ClockScreen
          texts={texts}
          employeeId={employeeId!}
          name={props.nameOf(employeeId!)}
          attendance={props.attendance}
        />
      </div>
    );
  }

  if (screen.kind === 'framed' && screen.route === 'staffMeal' && props.staffMeals) {
    return (
      <div class="shell" data-form={props.form}>
        {frame({ title: texts.t('routeStaffMeal'), onBack: () => toFloor() })}
        <StaffMealsScreen texts={texts} layers={layers} employeeId={employeeId!} port={props.staffMeals} />
      </div>
    );
  }

  if (screen.kind === 'framed' && screen.route === 'cards' && props.cardIssue) {
    return (
      <div class="shell" data-form={props.form}>
        {frame({ title: texts.t('routeCards'), onBack: () => toFloor() })}
        <CardBindScreen
          texts={texts}
          employeeId={employeeId!}
          port={props.cardIssue}
          nameOf={props.nameOf}
          onDone={() => toFloor()}
        />
      </div>
    );
  }

  if (screen.kind === 'framed' && screen.route === 'stopgroups' && props.stopGroups) {
    return (
      <div class="shell" data-form={props.form}>
        {frame({ title: texts.t('routeStopGroups'), onBack: () => toFloor() })}
        <StopGroupsScreen texts={texts} layers={layers} employeeId={employeeId!} port={props.stopGroups} />
      </div>
    );
  }

  if (screen.kind === 'framed' && screen.route === 'refund' && props.refunds) {
    return (
      <div class="shell" data-form={props.form}>
        {frame({ title: texts.t('routeRefund'), onBack: () => toFloor() })}
        <CheckHistoryScreen
          texts={texts}
          layers={layers}
          employeeId={employeeId!}
          port={props.refunds}
          onReopened={(note) => {
            reopened.show(note);
            showOrder(note.orderId);
          }}
        />
      </div>
    );
  }

  const cleanTable = props.cleanTable;
  const cleanAtHub =
    cleanTable && employeeId !== null
      ? async (tableId: string) => {
          const failure = await cleanTable(employeeId, tableId);
          return failure && texts.t(failure);
        }
      : undefined;

  return (
    <div class="shell" data-form={props.form}>
      {frame({
        title: <AreaTabs texts={texts} areas={areas} areaId={areaId} onArea={setAreaId} />,
        floorActions,
      })}
      {connection && <ConnectionStrip connection={connection} texts={texts} />}
      <FloorScreen
        texts={texts}
        form={props.form}
        connection={connection}
        layers={layers}
        areas={areas}
        tables={tables}
        areaId={areaId}
        onArea={setAreaId}
        nameOf={props.nameOf}
        orders={props.orders}
        orderMap={orders}
        now={now.getTime()}
        context={eventContext}
        onStates={(states) => damaged.note(states)}
        onOpen={tapTable}
        mayClean={employeeId !== null && (!props.levelOf || props.levelOf(employeeId, TABLE_CLEAN) === 'allow')}
        start={floorStart}
        landmarks={props.landmarks}
        cleanAtHub={cleanAtHub}
      />
      {takeawayOpen && (
        <TakeawaySheet
          texts={texts}
          layers={layers}
          open={openTakeaways(courseOrders(orders))}
          numberOf={(entry) => takeawayNumber(entry.orderNumber)}
          onNew={newTakeaway}
          onOpen={(orderId) => {
            setTakeawayOpen(false);
            showOrder(orderId);
          }}
          onClose={() => setTakeawayOpen(false)}
        />
      )}
      {guestTable && (
        <GuestCountDialog
          texts={texts}
          layers={layers}
          tableLabel={guestTable.label}
          maximum={guestMaximum(guestTable.seats)}
          onChoose={(guests) => openTable(guestTable, guests)}
          onClose={() => setGuestTable(null)}
        />
      )}
      {moreOpen && (
        <MoreDialog
          texts={texts}
          prefs={prefs}
          layers={layers}
          entries={moreEntries({
            form: props.form,
            ports,
            allowed: (entry) =>
              entry === 'stopgroups'
                ? props.stopGroups?.allowed(employeeId!) === true
                : entry === 'refund'
                  ? props.refunds?.mayRefund(employeeId!) === true
                  : entry === 'cards'
                    ? props.cardIssue?.allowed(employeeId!) === true
                    : entry !== 'staffMeal' || mayTakeMeals,
            online: connection === 'online',
            readyAlerts: prefs.readyAlerts,
            trainingOn: false,
            staffMealQueue: mealCount,
            adminUrl: null,
            lockable,
          })}
          onEntry={chooseEntry}
          onPrefs={changePrefs}
          onClose={() => setMoreOpen(false)}
        />
      )}
    </div>
  );
}
