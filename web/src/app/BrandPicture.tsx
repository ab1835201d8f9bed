// The brand picture of the sign-in screens, or the brand word when the picture
// cannot be loaded. A long press on it is the way to the service menu, so the
// browser's own long-press menu and dragging are switched off on it.
import { useState } from 'preact/hooks';

const PICTURE = `${import.meta.env.BASE_URL}icons/icon-192.png`;

export interface BrandPictureProps {
  brand: string;
  onPressStart?: () => void;
  onPressEnd?: () => void;
  // The click that ends a press; a long one opened the menu and stops it here.
  onPressClick?: (e: MouseEvent) => void;
}

export function BrandPicture({ brand, onPressStart, onPressEnd, onPressClick }: BrandPictureProps) {
  const [failed, setFailed] = useState(false);
  return (
    <span
      class="signin-brand"
      data-testid="brand-picture"
      onPointerDown={onPressStart}
      onPointerUp={onPressEnd}
      onPointerCancel={onPressEnd}
      onPointerLeave={onPressEnd}
      onContextMenu={(e) => e.preventDefault()}
      onClick={onPressClick}
    >
      {failed ? (
        <span class="brand-word">{brand}</span>
      ) : (
        <img src={PICTURE} alt={brand} draggable={false} onError={() => setFailed(true)} />
      )}
    </span>
  );
}
